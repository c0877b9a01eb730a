// Charts as inline SVG, drawn by the board: no script in the page. The time
// runs left to right in equal slots (a day, an hour); values rise from 0 on
// round ticks at the left. The SVG scales to its box by its viewBox, its
// text CHART_FONT units high.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace board::web {

inline constexpr int CHART_WIDTH = 340;
inline constexpr int CHART_HEIGHT = 180;
inline constexpr int CHART_FONT = 12;

// One point or bar.
struct ChartMark {
    int slot = 0;  // from the left, 0 first
    int64_t value = 0;
    std::string key;  // names its data- attribute ("date": data-date) ...
    std::string key_value;
    std::string title;  // shown on pointing at it
};

// A label below the time axis, centred over the slots [from, to).
struct ChartTick {
    double from = 0, to = 0;
    std::string text;
};

struct Chart {
    std::string label;  // what a screen reader says of it
    int slots = 1;
    std::vector<ChartMark> marks;
    // Placed in this order, each within the chart; one that would overlap a
    // label placed before it is left out.
    std::vector<ChartTick> ticks;
    std::vector<int> dividers;  // slot boundaries marked by a line across the chart
};

// The points joined by a line.
std::string line_chart(const Chart& chart);
// A bar per mark; a mark of 0 is a bar of height 0.
std::string bar_chart(const Chart& chart);

// What `text` is wide at most in the chart's font, in its units.
double text_width(std::string_view text);

}  // namespace board::web

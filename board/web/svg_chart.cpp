/*
 * Draws a chart as inline SVG text. Frame first works out the scale from the marks, then opening
 * writes the grid and dividers, the chart function its line or bars, and closing the axis and the
 * labels below. SVG paints in document order, so this sequence keeps the grid behind the data and
 * the axis on top. Colours come from the page's style sheet through the class names.
 */
#include "web/svg_chart.h"

#include "web/chart_scale.h"
#include "web/status_page.h"

#include <algorithm>
#include <cstdio>

namespace board::web {

namespace {

// SVG's y grows downwards, so the top is the smaller number. The strip below kBottom holds the
// slot labels.
constexpr double kTop = CHART_FONT, kBottom = CHART_HEIGHT - CHART_FONT - 10;
// Room at the right for the half of a label centred on the last slot.
constexpr double kRight = CHART_WIDTH - 16, kGap = 6;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Where the plot lies and how values and slots map into it.
struct Frame {
    // Must be filled before y() is called, and its last entry must be above zero even for a chart
    // of zeros, because y() divides by it.
    std::vector<int64_t> ticks;
    double left = 0, slot_width = 0;

    explicit Frame(const Chart& c) {
        int64_t most = 0;
        for (const ChartMark& m : c.marks)
            most = std::max(most, m.value);
        ticks = nice_ticks(most);
        double widest = 0;
        for (const int64_t t : ticks)
            widest = std::max(widest, text_width(grouped(t)));
        // The left margin follows the widest value label, so larger figures narrow the plot
        // instead of running out of the picture.
        left = widest + kGap;
        // A chart without slots counts as one slot, which avoids a division by zero.
        slot_width = (kRight - left) / std::max(c.slots, 1);
    }
    double y(int64_t value) const {
        // Values outside the scale are held at its edges. With a last tick of 100, a value of 50
        // lands halfway up, and -5 is drawn at the base line.
        const double v = static_cast<double>(std::clamp<int64_t>(value, 0, ticks.back()));
        return kBottom - v * (kBottom - kTop) / static_cast<double>(ticks.back());
    }
    // A whole number is a slot's left edge and adding 0.5 gives its centre; x(slots) is the right
    // end of the plot.
    double x(double slot) const { return left + slot * slot_width; }
};

std::string opening(const Chart& c, const Frame& f) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 " +
                      std::to_string(CHART_WIDTH) + " " + std::to_string(CHART_HEIGHT) +
                      "\" font-size=\"" + std::to_string(CHART_FONT) +
                      "\" role=\"img\" aria-label=\"" + html_escape(c.label) + "\">\n";
    for (const int64_t t : f.ticks) {
        const std::string y = number(f.y(t));
        // Text is placed by its baseline, so about a third of the font size is added to centre the
        // label on its grid line.
        svg += "<line class=\"grid\" x1=\"" + number(f.left) + "\" y1=\"" + y + "\" x2=\"" +
               number(kRight) + "\" y2=\"" + y + "\"/><text class=\"tick\" x=\"" +
               number(f.left - kGap / 2) + "\" y=\"" + number(f.y(t) + CHART_FONT * 0.35) +
               "\" text-anchor=\"end\">" + html_escape(grouped(t)) + "</text>\n";
    }
    for (const int d : c.dividers) {
        const std::string x = number(f.x(d));
        svg += "<line class=\"divider\" x1=\"" + x + "\" y1=\"" + number(kTop) + "\" x2=\"" + x +
               "\" y2=\"" + number(kBottom) + "\"/>\n";
    }
    return svg;
}

std::string closing(const Chart& c, const Frame& f) {
    std::string svg = "<line class=\"axis\" x1=\"" + number(f.left) + "\" y1=\"" + number(kBottom) +
                      "\" x2=\"" + number(kRight) + "\" y2=\"" + number(kBottom) + "\"/>\n";
    std::vector<std::pair<double, double>> placed;
    // The order of the ticks is their priority: a label is dropped if it collides with one already
    // placed, so callers put the one that must stay first.
    for (const ChartTick& t : c.ticks) {
        const double width = text_width(t.text);
        const double centre = f.x((t.from + t.to) / 2);
        // Labels near an edge are pushed inside the picture. The inner max keeps the upper bound
        // from falling below 0 for a very wide text, as std::clamp requires.
        const double x = std::clamp(centre - width / 2, 0.0, std::max(0.0, CHART_WIDTH - width));
        const bool overlaps = std::any_of(placed.begin(), placed.end(), [&](const auto& p) {
            // With a label at 0 to 40 and a gap of 6, one starting at 45 is dropped and one
            // starting at 46 is kept.
            return x < p.second + kGap && p.first < x + width + kGap;
        });
        if (overlaps) continue;
        placed.emplace_back(x, x + width);
        svg += "<text class=\"tick\" x=\"" + number(x) + "\" y=\"" + number(CHART_HEIGHT - 4) +
               "\">" + html_escape(t.text) + "</text>\n";
    }
    return svg + "</svg>\n";
}

// The key becomes part of an attribute name, as in data-date, so it must hold no spaces; escaping
// does not take care of that.
std::string attributes(const ChartMark& m) {
    return " data-" + html_escape(m.key) + "=\"" + html_escape(m.key_value) + "\" data-value=\"" +
           std::to_string(m.value) + "\"";
}

}  // namespace

// An estimate, since the server does not know the browser's font: 6 letters count as 4.08 times
// the font size. The left margin and the overlap test both rely on it.
double text_width(std::string_view text) {
    std::size_t letters = 0;
    for (const char c : text)
        letters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;  // UTF-8: count the leads
    // Wide enough for the widest sans-serif figures and capitals in common use.
    return static_cast<double>(letters) * CHART_FONT * 0.68;
}

std::string line_chart(const Chart& c) {
    const Frame f(c);
    std::string svg = opening(c, f);
    // A line needs two points; a single mark shows only its circle. Points are joined in the order
    // of the marks, which must therefore be by slot.
    if (c.marks.size() > 1) {
        svg += "<polyline class=\"line\" points=\"";
        for (std::size_t i = 0; i < c.marks.size(); ++i)
            svg += (i ? " " : "") + number(f.x(c.marks[i].slot + 0.5)) + "," +
                   number(f.y(c.marks[i].value));
        svg += "\"/>\n";
    }
    for (const ChartMark& m : c.marks)
        svg += "<circle class=\"point\"" + attributes(m) + " cx=\"" + number(f.x(m.slot + 0.5)) +
               "\" cy=\"" + number(f.y(m.value)) + "\" r=\"3\"><title>" + html_escape(m.title) +
               "</title></circle>\n";
    return svg + closing(c, f);
}

std::string bar_chart(const Chart& c) {
    const Frame f(c);
    std::string svg = opening(c, f);
    // Thin slots still get a bar one can see.
    const double width = std::max(f.slot_width * 0.7, 2.0);
    for (const ChartMark& m : c.marks) {
        const double top = f.y(m.value);
        svg += "<rect class=\"bar\"" + attributes(m) + " x=\"" +
               number(f.x(m.slot + 0.5) - width / 2) + "\" y=\"" + number(top) + "\" width=\"" +
               number(width) + "\" height=\"" + number(kBottom - top) + "\"><title>" +
               html_escape(m.title) + "</title></rect>\n";
    }
    return svg + closing(c, f);
}

}  // namespace board::web

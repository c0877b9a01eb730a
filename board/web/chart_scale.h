// The value axis of a chart: round ticks from 0, and numbers as a reader
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board::web {

// The most a chart's scale reaches: beyond what a raffle or a board counts.
inline constexpr int64_t CHART_VALUE_MAX = 1'000'000'000'000'000;

// 3 to 5 ticks 0, s, 2s, ... with s 1, 2 or 5 times a power of ten, the
// last at or above `most` (taken within 1 and CHART_VALUE_MAX).
std::vector<int64_t> nice_ticks(int64_t most);

// 1234567 as "1,234,567".
std::string grouped(int64_t n);

}  // namespace board::web

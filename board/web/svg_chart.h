// A bar chart as inline SVG, drawn by the board: no script in the page.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace board::web {

// One bar per hour from `from` on; the days are marked below by their
// local date, and the tallest bar is labelled with its count.
std::string hourly_bar_chart(const std::vector<int>& per_hour, std::time_t from);

}  // namespace board::web

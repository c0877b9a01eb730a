/*
 * Builds the chart as one SVG string: the opening tag, the axis, a day mark and a bar where an
 * hour calls for them, and last the highest count as text. Each fragment is formatted into the
 * same 256-byte buffer and appended before the next one overwrites it. Bars are scaled to the
 * busiest hour, so two charts cannot be compared by bar height.
 */
#include "web/svg_chart.h"

#include <algorithm>
#include <cstdio>

namespace board::web {

std::string hourly_bar_chart(const std::vector<int>& per_hour, std::time_t from) {
    constexpr int BAR = 4, HEIGHT = 120, TOP = 16, BOTTOM = 22;
    const int width = static_cast<int>(per_hour.size()) * BAR;
    const int most = per_hour.empty() ? 0 : *std::max_element(per_hour.begin(), per_hour.end());
    // Keeps the divisor below positive, whatever the counts are.
    const int scale = std::max(most, 1);
    std::string svg;
    char piece[256];
    std::snprintf(piece, sizeof piece,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 %d %d\" "
                  "width=\"%d\" height=\"%d\" role=\"img\" aria-label=\"Calls per hour, last 7 "
                  "days; most in an hour: %d\">\n",
                  width, TOP + HEIGHT + BOTTOM, width * 2, (TOP + HEIGHT + BOTTOM) * 2, most);
    svg += piece;
    std::snprintf(piece, sizeof piece,
                  "<line x1=\"0\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"axis\"/>\n", TOP + HEIGHT,
                  width, TOP + HEIGHT);
    svg += piece;
    for (std::size_t i = 0; i < per_hour.size(); ++i) {
        const int x = static_cast<int>(i) * BAR;
        // Steps are 3600 seconds, not local clock hours: over a clock change the labels skip or
        // repeat an hour while the bars stay evenly spaced.
        const std::time_t at = from + static_cast<std::time_t>(i) * 3600;
        std::tm tm{};
        localtime_r(&at, &tm);
        if (tm.tm_hour == 0 || i == 0) {
            char day[16];
            std::strftime(day, sizeof day, "%a %d", &tm);
            std::snprintf(piece, sizeof piece,
                          "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"day\"/>"
                          "<text x=\"%d\" y=\"%d\" class=\"label\">%s</text>\n",
                          x, TOP, x, TOP + HEIGHT + 4, x + 2, TOP + HEIGHT + 16, day);
            svg += piece;
        }
        const int n = per_hour[i];
        if (n == 0) continue;
        // With 50 as the highest count, 20 calls give 20 * 120 / 50 = 48 units. One call against
        // 500 divides down to 0 and is raised to 1, so that the hour stays visible.
        const int h = std::max(1, n * HEIGHT / scale);
        char hour[8];
        std::strftime(hour, sizeof hour, "%H:00", &tm);
        std::snprintf(piece, sizeof piece,
                      "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" class=\"bar\">"
                      "<title>%s %d</title></rect>\n",
                      x, TOP + HEIGHT - h, BAR - 1, h, hour, n);
        svg += piece;
    }
    std::snprintf(piece, sizeof piece, "<text x=\"0\" y=\"11\" class=\"label\">%d</text>\n", most);
    svg += piece;
    svg += "</svg>\n";
    return svg;
}

}  // namespace board::web

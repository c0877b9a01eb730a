// Calendar dates as day numbers (days since 1970-01-01, proleptic
// Gregorian), so that a range of local dates can be walked a day at a time
// whatever the clock changes between them. The dates are the "YYYY-MM-DD"
// texts local_time_text() writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace board {

constexpr int64_t day_number(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return int64_t{era} * 146097 + doe - 719468;
}

struct CivilDate {
    int year = 1970, month = 1, day = 1;
};

constexpr CivilDate civil_date(int64_t n) {
    n += 719468;
    const int64_t era = (n >= 0 ? n : n - 146096) / 146097;
    const int64_t doe = n - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// "YYYY-MM-DD" to its day number; nothing for any other text.
inline std::optional<int64_t> day_number(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    int part[3] = {0, 0, 0};
    const std::size_t from[3] = {0, 5, 8}, length[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = from[i]; k < from[i] + length[i]; ++k) {
            if (date[k] < '0' || date[k] > '9') return std::nullopt;
            part[i] = part[i] * 10 + (date[k] - '0');
        }
    if (part[1] < 1 || part[1] > 12 || part[2] < 1 || part[2] > 31) return std::nullopt;
    const int64_t n = day_number(part[0], part[1], part[2]);
    const CivilDate back = civil_date(n);
    if (back.month != part[1] || back.day != part[2]) return std::nullopt;  // 2023-02-30
    return n;
}

inline std::string date_text(int64_t n) {
    const CivilDate c = civil_date(n);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

}  // namespace board

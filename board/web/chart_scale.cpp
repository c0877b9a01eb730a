#include "web/chart_scale.h"

#include <algorithm>

namespace board::web {

std::vector<int64_t> nice_ticks(int64_t most) {
    most = std::clamp<int64_t>(most, 1, CHART_VALUE_MAX);
    // The smallest step that spans `most` in at most 4 intervals; at least 2.
    int64_t step = 1, intervals = most;
    for (int64_t power = 1; intervals > 4; power *= 10)
        for (const int64_t m : {1, 2, 5}) {
            step = m * power;
            intervals = (most + step - 1) / step;
            if (intervals <= 4) break;
        }
    intervals = std::max<int64_t>(intervals, 2);
    std::vector<int64_t> ticks;
    for (int64_t i = 0; i <= intervals; ++i)
        ticks.push_back(i * step);
    return ticks;
}

std::string grouped(int64_t n) {
    // Unsigned, so that the least int64 has its digits too.
    uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits;
    for (int count = 0; count == 0 || u != 0; ++count, u /= 10) {
        if (count && count % 3 == 0) digits.insert(digits.begin(), ',');
        digits.insert(digits.begin(), static_cast<char>('0' + u % 10));
    }
    return n < 0 ? "-" + digits : digits;
}

}  // namespace board::web

/*
 * Reads decimal numbers without ever overflowing a long: scan_number takes what it can and says
 * where it stopped, parse_number accepts only a complete number in range.
 */
#include "forms/number.h"

#include <climits>

namespace board::forms {

NumberScan scan_number(std::string_view text) {
    NumberScan scan;
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        scan.has_digits = true;
        const int d = text[at] - '0';
        if (scan.overflow) continue;
        // Tests before multiplying, as signed overflow is undefined. With a 64-bit long,
        // 922337203685477580 may take a 7 but not an 8.
        if (value > (LONG_MAX - d) / 10) {
            scan.overflow = true;
            value = LONG_MAX;
            continue;
        }
        value = value * 10 + d;
    }
    // value is never negative here, so negating it cannot overflow.
    scan.value = negative ? -value : value;
    scan.end = at;
    return scan;
}

std::optional<long> parse_number(std::string_view text) {
    const NumberScan scan = scan_number(text);
    if (!scan.has_digits || scan.overflow) return std::nullopt;
    for (std::size_t at = scan.end; at < text.size(); ++at)
        if (text[at] != ' ') return std::nullopt;
    return scan.value;
}

}  // namespace board::forms

/*
 * Parses the size message from the front, cutting off each part as it is read, and accepts it only
 * when nothing is left over.
 */
#include "web/window_size.h"

namespace board::web {

namespace {
// A decimal number of 1 to 4 digits, no leading zero, at the front of `text`.
std::optional<int> take_number(std::string_view& text) {
    std::size_t n = 0;
    int value = 0;
    // Reads up to five digits so that a number that is too long is noticed: "12345" stops at n = 5
    // and is refused, with value still far from overflow.
    while (n < text.size() && n < 5 && text[n] >= '0' && text[n] <= '9')
        value = value * 10 + (text[n++] - '0');
    if (n == 0 || n > 4 || (n > 1 && text[0] == '0')) return std::nullopt;
    text.remove_prefix(n);
    return value;
}
}  // namespace

std::optional<WindowSize> parse_window_size(std::string_view message) {
    constexpr std::string_view PREFIX = "size ";
    if (!message.starts_with(PREFIX)) return std::nullopt;
    message.remove_prefix(PREFIX.size());
    const auto cols = take_number(message);
    if (!cols || !message.starts_with(' ')) return std::nullopt;
    message.remove_prefix(1);
    const auto rows = take_number(message);
    if (!rows || !message.empty()) return std::nullopt;
    if (*cols < MIN_COLS || *cols > MAX_COLS || *rows < MIN_ROWS || *rows > MAX_ROWS)
        return std::nullopt;
    return WindowSize{*cols, *rows};
}

}  // namespace board::web

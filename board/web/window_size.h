// The terminal page's control message, sent as a binary WebSocket message at
// connect and at every resize of the browser window:
//     "size COLS ROWS"   e.g. "size 132 43"
// ASCII, single spaces, whole numbers in decimal without sign or leading
// zeros. Every text message is keys; binary messages are control messages,
// and one that is not a size is ignored.
#pragma once

#include <optional>
#include <string_view>

namespace board::web {

struct WindowSize {
    int cols = 80;
    int rows = 24;
};

// The bounds of a size the board takes; beyond them the message is refused.
inline constexpr int MIN_COLS = 2, MAX_COLS = 1000, MIN_ROWS = 2, MAX_ROWS = 1000;

std::optional<WindowSize> parse_window_size(std::string_view message);

}  // namespace board::web

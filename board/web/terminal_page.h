// The terminal page and its script: xterm.js on a dark page, joined to the
// board by the WebSocket at /ws.
#pragma once

#include <string>
#include <string_view>

namespace board::web {

std::string terminal_html(std::string_view board_name);
// The page's script, served from the board (the page allows no inline script).
const char* terminal_script();

}  // namespace board::web

// Which page an HTTP request asks for: the known paths, GET and HEAD only.
// Everything the listener answers starts here, so that no other path or
// method reaches any file or the board.
#pragma once

#include <string_view>

namespace board::web {

enum class Page {
    terminal,         // "/": the terminal page
    terminal_script,  // "/terminal.js": the page's own script
    xterm_script,     // "/xterm.js": the terminal, from the installation
    xterm_style,      // "/xterm.css"
    status,           // "/status"
    status_json,      // "/status.json"
    call,             // "/ws": a caller's WebSocket
    none,
};

struct Route {
    unsigned status = 404;  // 200, 404 or 405
    Page page = Page::none;
    bool head = false;  // HEAD: the headers of a GET, no body
};

// `target` as the request line has it: a path, perhaps with a query, which
// is ignored. Paths are matched whole and exactly: no decoding, no dot
// segments, no prefixes.
Route route(std::string_view method, std::string_view target);

}  // namespace board::web

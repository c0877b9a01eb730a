/*
 * Maps a request's method and target to a page by comparing against a fixed table. The path is
 * judged before the method, so POST /status gives 405 but POST /other gives 404.
 */
#include "web/routes.h"

#include <array>
#include <utility>

namespace board::web {

Route route(std::string_view method, std::string_view target) {
    static constexpr std::array<std::pair<std::string_view, Page>, 7> PATHS{{
        {"/", Page::terminal},
        {"/terminal.js", Page::terminal_script},
        {"/xterm.js", Page::xterm_script},
        {"/xterm.css", Page::xterm_style},
        {"/status", Page::status},
        {"/status.json", Page::status_json},
        {"/ws", Page::call},
    }};
    // Without a '?' find returns npos and the whole target is kept; "/status?x=1" becomes
    // "/status".
    const std::string_view path = target.substr(0, target.find('?'));
    Page page = Page::none;
    for (const auto& [known, p] : PATHS)
        if (path == known) page = p;
    if (page == Page::none) return {404, Page::none, false};
    if (method != "GET" && method != "HEAD") return {405, page, false};
    // A call is a WebSocket; HEAD cannot open one.
    if (page == Page::call && method == "HEAD") return {405, page, false};
    return {200, page, method == "HEAD"};
}

}  // namespace board::web

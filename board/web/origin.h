// Whose page may open a call: the board's own, served at a name the board
// answers to (see host_names.h) and by the scheme the board speaks, or one
// that board.toml lists. A request without an Origin is no browser's page and
// is refused too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace board::web {

struct CallOrigins {
    std::vector<std::string> hosts;   // the names the board answers to
    unsigned short port = 0;          // the web port, implied by a name without one
    bool https = false;               // the board's own pages are https://, else http://
    std::vector<std::string> listed;  // further origins, taken as they are
};

bool origin_allowed(std::string_view origin, const CallOrigins& allowed);

}  // namespace board::web

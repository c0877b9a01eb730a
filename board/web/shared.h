// What the web front end's connections share: what every front end has, the
// pages' files as read at the start, who may call, and the bounds on
// connections.
#pragma once

#include "lines/front_end.h"
#include "web/origin.h"

#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace board::web {

struct Shared {
    static constexpr int OPEN_PER_ADDRESS = 16;  // requests under way from one address
    static constexpr int OPEN_AT_ALL = 512;      // and from everywhere

    explicit Shared(lines::FrontEndParts& p) : parts(p), settings(p.settings) {}

    lines::FrontEndParts& parts;
    const config::Settings& settings;
    std::string xterm_script;
    std::string xterm_style;
    std::optional<boost::asio::ssl::context> tls;
    CallOrigins call_origins;  // the names and pages a call may come by, set when listening
    std::map<std::string, int> open_per_address;  // HTTP connections, not yet a call
    int open = 0;
    bool stopped = false;

    // A trusted proxy that sends malformed headers is logged once a minute,
    // with the count of those since: since when, and how many more.
    struct Malformed {
        std::chrono::steady_clock::time_point since;
        int more = 0;
    };
    std::map<std::string, Malformed> malformed_from;  // by proxy: only trusted ones, so few
};

}  // namespace board::web

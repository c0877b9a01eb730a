// What the web front end's connections share: what every front end has, the
// pages' files as read at the start, who may call, the copy of the settings
// the I/O threads read, and the bounds on connections. Set up on the
// board's thread before the I/O threads start; afterwards only what has a
// lock of its own (or is atomic) changes.
#pragma once

#include "events/clock.h"
#include "host/board.h"
#include "lines/front_end.h"
#include "lines/status_snapshot.h"
#include "web/malformed_note.h"
#include "web/open_connections.h"
#include "web/origin.h"
#include "web/web_settings.h"

#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <optional>
#include <string>

namespace board::web {

struct Shared {
    explicit Shared(lines::FrontEndParts& p)
        : parts(p), board_loop(p.loop), clock(p.board.clock()), status(*p.status),
          raffle(p.board.public_raffle().published()), logons(p.board.logon_hours().published()),
          settings(p.settings) {}

    // The board's thread only: the parts are board state.
    lines::FrontEndParts& parts;
    // Any thread.
    boost::asio::io_context& board_loop;  // where what is board state is asked for
    const events::Clock& clock;
    const lines::PublishedStatus& status;
    const PublishedRaffle& raffle;          // what the modules last published
    const Published<HourlyLogons>& logons;  // per hour, as the board's thread last showed them
    CurrentWebSettings settings;
    std::string xterm_script;
    std::string xterm_style;
    std::optional<boost::asio::ssl::context> tls;
    CallOrigins call_origins;  // the names and pages a call may come by, set when listening
    OpenConnections open;      // HTTP connections, not yet a call
    MalformedNote malformed;
    std::atomic<bool> stopped = false;
};

}  // namespace board::web

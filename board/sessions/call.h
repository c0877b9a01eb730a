// What the dialogues of one call work with: the session that routes the call
// between them, the board and the line, the caller's connection, and the
// user-id the call is about.
#pragma once

#include "config/board_config.h"
#include "sessions/call_audit.h"
#include "sessions/guards.h"

#include <cstdint>
#include <memory>
#include <string>

namespace board {
class Board;
}

namespace board::sessions {

class Session;
class SessionIo;

struct Call {
    Session& session;
    Board& board;
    int channel;
    const config::Settings& settings;
    Guards& guards;
    SessionIo& io;
    std::string user_id{};  // tried at a logon, chosen at the sign-up, then the caller's
    bool outside = false;   // logons are asked for by the front end, which answers the caller
    // Password work answers later, off the caller's input: an answer that
    // finds this gone comes after the call has ended.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    CallPlace place() const;
    // Whether logons to the user-id from the caller's address, or any from
    // that address, are refused now.
    bool locked_out(int64_t now_ms) const;
};

}  // namespace board::sessions

// The audit trail's entries for the server's own start and stop, each with
// the board's version.
#pragma once

#include <string>

namespace board {
class Board;
}

namespace board::server {

// Inside a call of the board.
void audit_server_started(Board& board, const std::string& address, unsigned short port);
void audit_server_stopped(Board& board);

}  // namespace board::server

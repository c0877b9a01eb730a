// The audit trail's entries for the server's own start and stop, each with
// the board's version.
#pragma once

#include <string>
#include <vector>

namespace board {
class Board;
}

namespace board::server {

// Inside a call of the board.
// Names every address the board listens on, with the port.
void audit_server_started(Board& board, const std::vector<std::string>& addresses,
                          unsigned short port);
void audit_server_stopped(Board& board);

}  // namespace board::server

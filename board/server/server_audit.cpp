/*
 * Writes the server's start and stop to the audit trail; it opens no transaction itself, so the
 * caller must already be inside a call of the board.
 */
#include "server/server_audit.h"

#include "core/version.h"
#include "host/board.h"

namespace board::server {

void audit_server_started(Board& board, const std::vector<std::string>& addresses,
                          unsigned short port) {
    // An IPv6 address is bracketed so that the port stays apart from it.
    std::string where;
    for (const std::string& address : addresses)
        where += (where.empty() ? "" : ", ") +
                 (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
                 std::to_string(port);
    board.audit().record_text("Server started",
                              "version " + std::string(VERSION) + " on " + where + ", " +
                                  std::to_string(board.channels().lines()) + " lines");
}

void audit_server_stopped(Board& board) {
    board.audit().record_text("Server stopped", "version " + std::string(VERSION));
}

}  // namespace board::server

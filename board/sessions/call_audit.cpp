#include "sessions/call_audit.h"

#include "host/board.h"

namespace board::sessions {

namespace {

// A connection still logging on waits in the hall and has no line yet.
std::string where(Board& board, const CallPlace& place) {
    if (place.line >= board.channels().lines()) return "Logging on (" + place.address + ")";
    return "Line " + std::to_string(place.line) + " (" + place.address + ")";
}

}  // namespace

void audit_logon(Board& board, const CallPlace& place, const std::string& user_id) {
    board.transaction(
        [&] { board.audit().record_text("Logon", where(board, place) + ": " + user_id); });
}

void audit_logoff(Board& board, const CallPlace& place, const std::string& user_id,
                  const std::string& how) {
    board.transaction([&] {
        board.audit().record_text("Logoff", where(board, place) + ": " + user_id + ", " + how);
    });
}

void audit_refused_call(Board& board, const CallPlace& place, int tries, const std::string& last,
                        const std::string& how) {
    board.transaction([&] {
        board.audit().record_text("Logon failed",
                                  where(board, place) + ": " + std::to_string(tries) +
                                      (tries == 1 ? " failed logon" : " failed logons") +
                                      ", last as " + last + "; " + how);
    });
}

void audit_unfinished_logon(Board& board, const CallPlace& place, const std::string& user_id,
                            const std::string& how) {
    board.transaction([&] {
        board.audit().record_text("Logon unfinished", where(board, place) + ": " + user_id +
                                                          ", the password was right; " + how +
                                                          " during its check");
    });
}

void audit_probing_call(Board& board, const CallPlace& place, int taken) {
    board.transaction([&] {
        board.audit().record_text("Sign-up ended", where(board, place) + ": " +
                                                       std::to_string(taken) +
                                                       " user-ids chosen were taken; disconnected");
    });
}

}  // namespace board::sessions

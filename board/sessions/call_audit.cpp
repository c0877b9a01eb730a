/*
 * Words a call's events for the audit trail, the log or both. The audit functions each open a
 * transaction of their own around the entry; the two log functions take no board and write to the
 * log alone. `where` words the caller's place for the trail and `logged_where` for the log, and
 * both tell a line from the hall by comparing the channel with the board's number of lines.
 */
#include "sessions/call_audit.h"

#include "core/log_line.h"
#include "host/board.h"

namespace board::sessions {

namespace {

// A connection still logging on waits in the hall and has no line yet.
std::string where(Board& board, const CallPlace& place) {
    // Lines count from 0: with 8 lines, channel 7 is the last line and channel 8 is in the hall.
    if (place.line >= board.channels().lines()) return "Logging on (" + place.address + ")";
    return "Line " + std::to_string(place.line) + " (" + place.address + ")";
}

// The log's words for it: "telnet from 192.0.2.7, line 3".
std::string logged_where(Board& board, const CallPlace& place) {
    std::string text = place.front_end + " from " + place.address;
    if (place.line < board.channels().lines()) text += ", line " + std::to_string(place.line);
    return text;
}

}  // namespace

// The log line comes after the transaction, so one that throws leaves no logon in the log.
void audit_logon(Board& board, const CallPlace& place, const std::string& user_id) {
    board.transaction(
        [&] { board.audit().record_text("Logon", where(board, place) + ": " + user_id); });
    log_watched("logon: %s on %s", user_id.c_str(), logged_where(board, place).c_str());
}

void audit_logoff(Board& board, const CallPlace& place, const std::string& user_id,
                  const std::string& how) {
    board.transaction([&] {
        board.audit().record_text("Logoff", where(board, place) + ": " + user_id + ", " + how);
    });
    log_watched("logoff: %s on %s: %s", user_id.c_str(), logged_where(board, place).c_str(),
                how.c_str());
}

// One entry sums up the call's tries, and nothing goes to the log here. Just 1 takes the singular:
// "1 failed logon", but "0 failed logons".
void audit_refused_call(Board& board, const CallPlace& place, int tries, const std::string& last,
                        const std::string& how) {
    board.transaction([&] {
        board.audit().record_text("Logon failed",
                                  where(board, place) + ": " + std::to_string(tries) +
                                      (tries == 1 ? " failed logon" : " failed logons") +
                                      ", last as " + last + "; " + how);
    });
}

// `how` is put in front of "during its check", so it must read on into those words, as "the caller
// hung up" does.
void audit_unfinished_logon(Board& board, const CallPlace& place, const std::string& user_id,
                            const std::string& how) {
    board.transaction([&] {
        board.audit().record_text("Logon unfinished", where(board, place) + ": " + user_id +
                                                          ", the password was right; " + how +
                                                          " during its check");
    });
}

void log_refused_logon(const CallPlace& place, const std::string& user_id, const std::string& why) {
    // The address comes right after "from": fail2ban's filter takes it there.
    const std::string who = user_id.empty() ? std::string() : ", user-id " + user_id;
    log_watched("logon refused: %s from %s%s: %s", place.front_end.c_str(), place.address.c_str(),
                who.c_str(), why.c_str());
}

void log_lines_busy(const CallPlace& place, const std::string& user_id) {
    // As a connection turned away is logged; not a refused logon, which
    // fail2ban counts: the password was right.
    log_watched("%s from %s refused: all lines are busy, for user-id %s", place.front_end.c_str(),
                place.address.c_str(), user_id.c_str());
}

void audit_probing_call(Board& board, const CallPlace& place, int taken) {
    board.transaction([&] {
        board.audit().record_text("Sign-up ended", where(board, place) + ": " +
                                                       std::to_string(taken) +
                                                       " user-ids chosen were taken; disconnected");
    });
    log_watched("sign-up ended: %s: %d user-ids chosen were taken; disconnected",
                logged_where(board, place).c_str(), taken);
}

}  // namespace board::sessions

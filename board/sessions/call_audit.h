// The audit trail's entries for a caller's call: the logon, the logoff, a
// call that ended without a logon after tries that were refused, and one
// ended for trying user-ids at sign-up. Each is a call of the board of its
// own, and the events a sysop watches have their line in the log beside it.
#pragma once

#include <string>

namespace board {
class Board;
}

namespace board::sessions {

struct CallPlace {
    int line;
    std::string address;    // where the caller is
    std::string front_end;  // how: "telnet", "ssh", "web"
};

void audit_logon(Board& board, const CallPlace& place, const std::string& user_id);
// `how`: "logged off", "the caller hung up", ...
void audit_logoff(Board& board, const CallPlace& place, const std::string& user_id,
                  const std::string& how);
// `last` names the last user-id tried (or says it was nobody's).
void audit_refused_call(Board& board, const CallPlace& place, int tries, const std::string& last,
                        const std::string& how);
// A call ended (`how`) while the right password for `user_id` was being
// checked: no failed logon, and no logon either.
void audit_unfinished_logon(Board& board, const CallPlace& place, const std::string& user_id,
                            const std::string& how);
// A logon refused for `why`, logged where the board decided it; `user_id`
// only when it is somebody's (empty otherwise), never what was typed as a
// password.
void log_refused_logon(const CallPlace& place, const std::string& user_id, const std::string& why);
// A caller who logged on was turned away: every line was taken.
void log_lines_busy(const CallPlace& place, const std::string& user_id);
// A call ended at sign-up for choosing `taken` user-ids that were taken.
void audit_probing_call(Board& board, const CallPlace& place, int taken);

}  // namespace board::sessions

// The logons a call has had refused, whether typed or brought by a front
// end: each one counted and answered, the lockouts they cause written down,
// and past the board's limit the call ended with its tries in the audit
// trail.
#pragma once

#include "sessions/call_audit.h"
#include "sessions/logon_throttle.h"

#include <string>

namespace board {
class Board;
}

namespace board::sessions {

struct Call;

// A password whose check was under way when the call ended, and what its
// answer, when it comes, still has to do: count as any answer does (a wrong
// password against the user-id and the address; a stranger does not escape
// the lockout by hanging up) and write the call's entry, which waits for it.
// A right one is no failed logon.
struct CheckAfterCall {
    Board& board;
    LogonThrottle& throttle;
    LogonThrottle::Guess turn;
    CallPlace place;
    std::string user_id;  // the user-id tried
    bool known;           // whether it is somebody's
    int failures;         // the call's refused logons before it
    bool failures_told;   // they are all in the trail already (a lockout's entry)
    std::string how;      // what ended the call
    void answered(bool right) const;
};

class RefusedLogons {
  public:
    explicit RefusedLogons(Call& call) : call_(call) {}

    // Whether the user-id last tried is somebody's.
    void tried(bool known) { last_known_ = known; }
    // A logon refused for `why`: back to the User-ID prompt, or past the
    // limit the call ends. A front end that asked for the logon is answered
    // and tells the caller in its own way.
    void refuse(const std::string& why);
    // Refused unread, while logons to the user-id or from the address are.
    void refuse_locked();
    // What the throttle's answer to a guess has just brought about, one entry each.
    void audit_lockout(LogonThrottle::Locked locked);
    // The call ended without a logon, `unanswered` tries still unchecked.
    void call_ended(int unanswered, const std::string& how);
    // The call ended without a logon while the password of `turn` was being
    // checked: its answer writes the call's entry.
    CheckAfterCall call_ended_checking(LogonThrottle::Guess turn, const std::string& how) const;

  private:
    std::string last_tried() const;

    Call& call_;
    int failures_ = 0;         // refused logons of this call
    int locked_refusals_ = 0;  // of them, refused unread during a lockout
    bool last_known_ = false;  // whether the last user-id tried is somebody's
    bool audited_ = false;     // the call's refused logons are in the trail
};

}  // namespace board::sessions

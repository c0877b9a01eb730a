// The logons a call has had refused, whether typed or brought by a front
// end: each one counted and answered, the lockouts they cause written down,
// and past the board's limit the call ended with its tries in the audit
// trail.
#pragma once

#include "sessions/logon_throttle.h"

#include <string>

namespace board::sessions {

struct Call;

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

  private:
    std::string last_tried() const;

    Call& call_;
    int failures_ = 0;         // refused logons of this call
    int locked_refusals_ = 0;  // of them, refused unread during a lockout
    bool last_known_ = false;  // whether the last user-id tried is somebody's
    bool audited_ = false;     // the call's refused logons are in the trail
};

}  // namespace board::sessions

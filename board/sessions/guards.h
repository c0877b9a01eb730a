// What stands between hostile callers and the accounts, shared by every line
// of a board: the logon throttle and the sign-up limit.
#pragma once

#include "config/board_config.h"
#include "sessions/logon_throttle.h"
#include "sessions/signup_limit.h"

namespace board::sessions {

struct Guards {
    explicit Guards(const config::Settings& s)
        : logons(s.logon_lockout_failures, int64_t{s.logon_lockout_seconds} * 1000),
          signups(s.signups_per_hour) {}
    // Takes the limits of `s` (a reload).
    void set_limits(const config::Settings& s) {
        logons.set_limits(s.logon_lockout_failures, int64_t{s.logon_lockout_seconds} * 1000);
        signups.set_per_hour(s.signups_per_hour);
    }
    LogonThrottle logons;
    SignUpLimit signups;
};

}  // namespace board::sessions

#include "sessions/refused_logons.h"

#include "host/board.h"
#include "sessions/call.h"
#include "sessions/session.h"

namespace board::sessions {

void RefusedLogons::refuse(const std::string& why) {
    ++failures_;
    const bool last = failures_ >= call_.settings.failed_logons;
    if (last) {
        // Refusals during a lockout are in its one entry already.
        if (failures_ > locked_refusals_)
            audit_refused_call(call_.board, call_.place(), failures_, last_tried(), "disconnected");
        audited_ = true;
    }
    call_.session.go(last ? Session::Mode::closed : Session::Mode::user_id);
    if (call_.outside) {
        call_.io.logon_answered(false);
    } else {
        call_.io.send(std::string("\x1b[1;31mLogon refused:\x1b[0m ") + why + "\r\n");
        if (last) call_.io.send("Too many failed logons. Goodbye.\r\n");
    }
    if (last) return call_.io.disconnect();
    if (!call_.outside) call_.session.prompt();
}

void RefusedLogons::refuse_locked() {
    ++locked_refusals_;
    refuse("too many failed logons, please call again later");
}

void RefusedLogons::audit_lockout(LogonThrottle::Locked locked) {
    if (!locked.user_id && !locked.address && !locked.slowed) return;
    const LogonThrottle& throttle = call_.guards.logons;
    const std::string count = std::to_string(throttle.lockout_failures()) + " failed logons";
    const std::string refused =
        ", refused for " + std::to_string(throttle.lockout_ms() / 1000) + " s";
    const std::string id =
        last_known_ ? "user-id " + call_.user_id : std::string("an unknown user-id");
    call_.board.transaction([&] {
        if (locked.user_id)
            call_.board.audit().record_text("Logons refused", id + " from " + call_.io.address() +
                                                                  ": " + count + refused);
        if (locked.address)
            call_.board.audit().record_text("Logons refused", "address " + call_.io.address() +
                                                                  ": " + count + refused);
        if (locked.slowed)
            call_.board.audit().record_text(
                "Logons slowed", id + ": " + count + " from several addresses, answered up to " +
                                     std::to_string(LogonThrottle::MAX_DELAY_MS / 1000) +
                                     " s apart");
    });
}

void RefusedLogons::call_ended(int unanswered, const std::string& how) {
    const int tries = failures_ + unanswered;
    if (!audited_ && tries > locked_refusals_)
        audit_refused_call(call_.board, call_.place(), tries, last_tried(), how);
}

std::string RefusedLogons::last_tried() const {
    // A user-id that is nobody's may be a password typed at the wrong prompt:
    // it is not written down.
    return last_known_ ? call_.user_id : std::string("an unknown user-id");
}

}  // namespace board::sessions

/*
 * Counts the refused logons of one call, decides between another try and hanging up, and writes
 * the log and audit entries. refuse() handles each refusal as it happens, and call_ended()
 * accounts for a call that ends before the limit. If a check is still running then,
 * call_ended_checking() gathers what CheckAfterCall needs to do that accounting when the answer
 * arrives.
 */
#include "sessions/refused_logons.h"

#include "core/log_line.h"
#include "host/board.h"
#include "sessions/call.h"
#include "sessions/session.h"

namespace board::sessions {

void RefusedLogons::refuse(const std::string& why) {
    ++failures_;
    log_refused_logon(call_.place(), last_known_ ? call_.user_id : std::string(), why);
    const bool last = failures_ >= call_.settings.failed_logons;
    if (last) {
        // Refusals during a lockout are in its one entry already.
        if (failures_ > locked_refusals_)
            audit_refused_call(call_.board, call_.place(), failures_, last_tried(), "disconnected");
        audited_ = true;
    }
    // The mode changes before the front end hears the answer, so OutsideLogon::asking() already
    // allows another try by then.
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
    // Counted before refuse(), which compares the two counts.
    ++locked_refusals_;
    refuse("too many failed logons, please call again later");
}

namespace {

// One entry, and one log line, for each lockout the answer to a guess of `id`
// (its words: "user-id Alice", "an unknown user-id") from `address` has just
// brought about.
void audit_lockouts(Board& board, const LogonThrottle& throttle, LogonThrottle::Locked locked,
                    const std::string& id, const std::string& address) {
    // Reached after right answers and ordinary failures too, which bring no lockout.
    if (!locked.user_id && !locked.address && !locked.slowed) return;
    const std::string count = std::to_string(throttle.lockout_failures()) + " failed logons";
    const std::string refused =
        ", refused for " + std::to_string(throttle.lockout_ms() / 1000) + " s";
    const std::string by_id = id + " from " + address + ": " + count + refused;
    const std::string by_address = "address " + address + ": " + count + refused;
    const std::string slowed = id + ": " + count + " from several addresses, answered up to " +
                               std::to_string(LogonThrottle::MAX_DELAY_MS / 1000) + " s apart";
    board.transaction([&] {
        if (locked.user_id) board.audit().record_text("Logons refused", by_id);
        if (locked.address) board.audit().record_text("Logons refused", by_address);
        if (locked.slowed) board.audit().record_text("Logons slowed", slowed);
    });
    if (locked.user_id) log_watched("logons locked: %s", by_id.c_str());
    if (locked.address) log_watched("logons locked: %s", by_address.c_str());
    if (locked.slowed) log_watched("logons slowed: %s", slowed.c_str());
}

}  // namespace

void RefusedLogons::audit_lockout(LogonThrottle::Locked locked) {
    const std::string id =
        last_known_ ? "user-id " + call_.user_id : std::string("an unknown user-id");
    audit_lockouts(call_.board, call_.guards.logons, locked, id, call_.io.address());
}

void RefusedLogons::call_ended(int unanswered, const std::string& how) {
    // Guesses never checked count as tries: two lockout refusals alone write nothing, but with one
    // unanswered guess 3 > 2 holds and the entry says 3. A call without tries writes none.
    const int tries = failures_ + unanswered;
    if (!audited_ && tries > locked_refusals_)
        audit_refused_call(call_.board, call_.place(), tries, last_tried(), how);
}

// Gathered now because the call may be gone when the answer arrives. The comparison becomes
// failures_told: no failure is left that still needs an entry.
CheckAfterCall RefusedLogons::call_ended_checking(LogonThrottle::Guess turn,
                                                  const std::string& how) const {
    return {
        call_.board, call_.guards.logons,           turn, call_.place(), call_.user_id, last_known_,
        failures_,   failures_ <= locked_refusals_, how};
}

void CheckAfterCall::answered(bool right) const {
    // Reporting to the throttle comes first and happens for right and wrong answers alike, since
    // it is what takes the guess out of its lines.
    audit_lockouts(board, throttle, throttle.answered(turn, right, board.clock().now_ms()),
                   known ? "user-id " + user_id : std::string("an unknown user-id"), place.address);
    const std::string last = known ? user_id : std::string("an unknown user-id");
    if (!right) {
        // Decided after the call ended: a refused logon all the same.
        log_refused_logon(place, known ? user_id : std::string(), "wrong user-id or password");
        return audit_refused_call(board, place, failures + 1, last, how);
    }
    // After two earlier wrong passwords, a right answer writes an entry for those 2 and another
    // for the unfinished logon; a wrong answer would have written a single entry for 3.
    if (!failures_told) audit_refused_call(board, place, failures, last, how);
    audit_unfinished_logon(board, place, user_id, how);
}

std::string RefusedLogons::last_tried() const {
    // A user-id that is nobody's may be a password typed at the wrong prompt:
    // it is not written down.
    return last_known_ ? call_.user_id : std::string("an unknown user-id");
}

}  // namespace board::sessions

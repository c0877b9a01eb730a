/*
 * Feeds logons that a front end has gathered itself into the same path as typed ones. A password
 * goes on to LogonDialogue's throttled check, while a key skips the waiting lines but not the
 * lockout. The outside flag makes refusals go back through logon_answered() instead of as text.
 */
#include "sessions/outside_logon.h"

#include "accounts/account_layout.h"
#include "host/board.h"
#include "sessions/call.h"
#include "sessions/logon_dialogue.h"
#include "sessions/refused_logons.h"
#include "sessions/session.h"
#include "sessions/typed_text.h"

namespace board::sessions {

void OutsideLogon::begin() {
    call_.board.channels().set_class(call_.channel, CLASS_LOGON);
    call_.outside = true;
}

// The mode leaves user_id once a password is taken, so a second logon cannot replace the guess
// still pending.
bool OutsideLogon::asking() const {
    return call_.session.mode() == Session::Mode::user_id && call_.outside;
}

void OutsideLogon::password(const std::string& user_id, const std::string& password) {
    if (!asking()) return call_.io.logon_answered(false);
    call_.user_id = trim(user_id);
    call_.session.go(Session::Mode::password);
    logon_.password_line(password);
}

void OutsideLogon::key_logon(const std::string& user_id) {
    if (!asking()) return call_.io.logon_answered(false);
    std::optional<AccountRecord> account;
    call_.board.transaction([&] { account = call_.board.accounts().find(user_id); });
    refused_.tried(account.has_value());
    call_.user_id = account ? accounts::user_id(*account) : trim(user_id);
    if (!account) return refused_.refuse("wrong user-id or key");
    // A key proves who calls, but while logons to that user-id or from that
    // address are refused, they are refused however they come.
    if (call_.locked_out(call_.board.clock().now_ms())) return refused_.refuse_locked();
    logon_.admit();
}

void OutsideLogon::sign_up() {
    if (!asking()) return;
    // Cleared before the dialogue starts, so that later refusals are written to the caller and
    // asking() turns down further outside logons.
    call_.outside = false;
    call_.io.send("\r\n");
    logon_.user_id_line("NEW");
}

}  // namespace board::sessions

/*
 * Takes a caller from choosing a user-id to a stored account, one input line at a time, with the
 * session's mode deciding which handler gets the next line. A well-formed user-id is parked in
 * `chosen_` until its throttle turn falls due, and `tick` then looks it up. The repeated password
 * is hashed through the call's io, and the result comes back to `hashed`, which inserts the
 * account and logs the caller on. `refuse` runs at the start and again after each wait, because
 * the address can reach its limit or be locked out meanwhile.
 */
#include "sessions/signup_dialogue.h"

#include "accounts/account_layout.h"
#include "accounts/passwords.h"
#include "accounts/user_ids.h"
#include "core/log_line.h"
#include "host/board.h"
#include "sessions/call.h"
#include "sessions/refused_logons.h"
#include "sessions/session.h"
#include "sessions/typed_text.h"

#include <cctype>

namespace board::sessions {

namespace {
using Mode = Session::Mode;
}  // namespace

void SignupDialogue::start() {
    if (refuse()) return call_.session.prompt();
    call_.board.channels().set_class(call_.channel, CLASS_SIGNUP);
    call_.session.go(Mode::choose_id);
    ask_user_id();
}

void SignupDialogue::ask_user_id() {
    call_.io.set_password_mode(false);
    call_.io.send("Choose a User-ID: ");
}

void SignupDialogue::ask_password() {
    call_.io.set_password_mode(true);
    call_.io.send("Choose a password: ");
}

void SignupDialogue::ask_repeat() {
    call_.io.set_password_mode(true);
    call_.io.send("Repeat the password: ");
}

// On true the mode is already back at the User-ID prompt but nothing has been asked, so the caller
// of this method must prompt and go no further.
bool SignupDialogue::refuse() {
    Guards& guards = call_.guards;
    const std::string& address = call_.io.address();
    const int64_t now = call_.board.clock().now_ms();
    // A lockout has its own entry in the trail already.
    const bool locked = guards.logons.locked({"", address}, now);
    if (!locked && guards.signups.allowed(address, now)) return false;
    // `refused` is true only for the first refusal while the address stays at its limit, so
    // repeated attempts add one audit entry, not one each.
    if (!locked && guards.signups.refused(address)) {
        const std::string why = "address " + address + ": " +
                                std::to_string(guards.signups.per_hour()) +
                                " sign-ups within the hour";
        call_.board.transaction([&] { call_.board.audit().record_text("Sign-up refused", why); });
        log_watched("sign-up refused: %s", why.c_str());
    }
    call_.io.send(
        "Sorry, no more sign-ups from where you call for now. Please call again later.\r\n");
    call_.board.channels().set_class(call_.channel, CLASS_LOGON);
    call_.session.go(Mode::user_id);
    return true;
}

void SignupDialogue::user_id_line(const std::string& text) {
    const std::string id = trim(text);
    if (std::string why = accounts::check_user_id(id); !why.empty()) {
        call_.io.send("Sorry, " + why + ".\r\n");
        return ask_user_id();
    }
    if (refuse()) return call_.session.prompt();
    // Set before `tick`, which may look the user-id up at once and move the mode on; set
    // afterwards, it would overwrite that and leave the call waiting.
    call_.session.go(Mode::waiting);
    const int64_t now = call_.board.clock().now_ms();
    chosen_ = Chosen{id, call_.guards.logons.wait({"", call_.io.address()}, now)};
    tick();
}

std::optional<int64_t> SignupDialogue::next_due_ms() const {
    if (!chosen_) return std::nullopt;
    return call_.guards.logons.turn(chosen_->turn, call_.board.clock().now_ms());
}

void SignupDialogue::tick() {
    if (!chosen_) return;
    const int64_t now = call_.board.clock().now_ms();
    const std::optional<int64_t> at = call_.guards.logons.turn(chosen_->turn, now);
    if (at && *at <= now) look_up();
}

// Gives the unused turn back to the throttle; with `chosen_` empty a later tick does nothing.
void SignupDialogue::drop() {
    if (chosen_) call_.guards.logons.withdraw(chosen_->turn);
    chosen_.reset();
}

void SignupDialogue::look_up() {
    // Taken out of `chosen_` first, so that this turn is settled once, here, and neither `tick`
    // nor `drop` can use it again.
    const Chosen chosen = *chosen_;
    chosen_.reset();
    // Shut out while it waited: refused like a logon from there.
    if (refuse()) {
        call_.guards.logons.withdraw(chosen.turn);
        return call_.session.prompt();
    }
    std::optional<AccountRecord> existing;
    call_.board.transaction([&] { existing = call_.board.accounts().find(chosen.user_id); });
    // The throttle's sense of right is turned round: a free user-id counts as a right answer, a
    // taken one as a wrong password.
    refused_.audit_lockout(
        call_.guards.logons.answered(chosen.turn, !existing, call_.board.clock().now_ms()));
    if (existing) {
        call_.io.send("Sorry, that user-id is taken.\r\n");
        // Never reset, so going back to the logon and typing NEW again does not start a fresh
        // count. With a limit of 3, the third taken user-id ends the call.
        if (++taken_ >= call_.settings.taken_user_ids) {
            audit_probing_call(call_.board, call_.place(), taken_);
            call_.io.send("Too many user-ids tried. Goodbye.\r\n");
            call_.session.go(Mode::closed);
            return call_.io.disconnect();
        }
        call_.session.go(Mode::choose_id);
        return ask_user_id();
    }
    // Nothing reserves the user-id while the password is chosen; the insert in `hashed` settles
    // who gets it.
    call_.user_id = chosen.user_id;
    call_.session.go(Mode::choose_password);
    ask_password();
}

void SignupDialogue::password_line(const std::string& text) {
    call_.io.send("\r\n");
    if (std::string why = accounts::check_new_password(text); !why.empty()) {
        // The reason opens the sentence here, so it gets a capital; the cast to unsigned char is
        // needed because `toupper` is undefined for negative values.
        why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        call_.io.send(why + ".\r\n");
        return ask_password();
    }
    new_password_ = text;
    call_.session.go(Mode::repeat_password);
    ask_repeat();
}

void SignupDialogue::repeat_line(const std::string& text) {
    call_.io.send("\r\n");
    if (text != new_password_) {
        new_password_.clear();
        call_.io.send("The passwords differ. Choose again.\r\n");
        call_.session.go(Mode::choose_password);
        return ask_password();
    }
    new_password_.clear();
    call_.session.go(Mode::waiting);
    // `hang_up` replaces the call's `alive`, so this weak pointer expires and a hash that arrives
    // late touches nothing of the ended call.
    std::weak_ptr<bool> alive = call_.alive;
    const SessionIo::PasswordWork work =
        call_.io.hash_password(text, [this, alive](std::string hash) {
            if (alive.expired()) return;
            hashed(hash);
            call_.session.replay_typed_ahead();
        });
    // No result comes after a refusal, so the call has to end here or it would stay in the waiting
    // mode.
    if (work == SessionIo::PasswordWork::refused) return call_.session.busy();
    if (work == SessionIo::PasswordWork::waiting) call_.session.told_to_wait();
}

void SignupDialogue::hashed(const std::string& hash) {
    // Checked again: sign-ups from one place may have raced each other.
    if (refuse()) return call_.session.prompt();
    if (call_.board.writes_held()) return call_.session.disk_full();
    const config::Settings& settings = call_.settings;
    bool created = false;
    call_.board.transaction([&] {
        AccountRecord a = accounts::make_account(
            call_.user_id, settings.new_user_credits, static_cast<uint16_t>(settings.new_user_days),
            settings.new_user_keys, static_cast<uint32_t>(call_.board.clock().wall_now()));
        accounts::set_password_hash(a, hash);
        // An empty hash stops before the insert, so no account is stored without a password hash.
        created = !hash.empty() && call_.board.accounts().insert(a);
        if (created) call_.board.audit().record_text("New user", call_.user_id + " signed up");
    });
    if (created)
        log_watched("sign-up: %s on %s from %s", call_.user_id.c_str(), call_.io.front_end(),
                    call_.io.address().c_str());
    if (!created) {
        call_.io.send("Sorry, that user-id was just taken.\r\n");
        call_.session.go(Mode::choose_id);
        return ask_user_id();
    }
    // Counted only once the account exists, so abandoned or failed attempts use up none of the
    // address's hourly allowance.
    call_.guards.signups.signed_up(call_.io.address(), call_.board.clock().now_ms());
    call_.io.send("Welcome aboard, " + call_.user_id + "!\r\n");
    call_.session.logged_on();
}

}  // namespace board::sessions

/*
 * Takes a caller from the user-id prompt through the password check to being logged on or refused.
 * password_line() stores the typed password in guess_ and joins the throttle's lines; tick()
 * starts the check when the turn comes, and the callback passes the answer to password_checked().
 * The steps share guess_: empty means nothing is pending, no turn means a refusal is due, and
 * checking means tick() leaves it alone.
 */
#include "sessions/logon_dialogue.h"

#include "accounts/account_layout.h"
#include "accounts/passwords.h"
#include "host/board.h"
#include "sessions/call.h"
#include "sessions/refused_logons.h"
#include "sessions/session.h"
#include "sessions/signup_dialogue.h"
#include "sessions/typed_text.h"

#include <sodium.h>
#include <strings.h>

namespace board::sessions {

namespace {
using Mode = Session::Mode;
// How long a logon refused for too many failures waits for its answer.
constexpr int64_t LOCKED_ANSWER_MS = 1000;
}  // namespace

void LogonDialogue::greet() {
    call_.board.channels().set_class(call_.channel, CLASS_LOGON);
    call_.io.send("\x1b[0m\r\n\x1b[1;36mWelcome to the board.\x1b[0m Type NEW at the User-ID "
                  "prompt to sign up.\r\n\r\n");
}

void LogonDialogue::ask_user_id() {
    call_.io.set_password_mode(false);
    call_.io.send("User-ID: ");
}

void LogonDialogue::ask_password() {
    call_.io.set_password_mode(true);
    call_.io.send("Password: ");
}

void LogonDialogue::user_id_line(const std::string& text) {
    const std::string id = trim(text);
    if (id.empty()) return ask_user_id();
    if (strcasecmp(id.c_str(), "NEW") == 0) return signup_.start();
    call_.user_id = id;
    call_.session.go(Mode::password);
    ask_password();
}

void LogonDialogue::password_line(const std::string& text) {
    std::optional<AccountRecord> account;
    call_.board.transaction([&] { account = call_.board.accounts().find(call_.user_id); });
    refused_.tried(account.has_value());
    if (account) call_.user_id = accounts::user_id(*account);
    call_.session.go(Mode::waiting);
    call_.io.send("\r\n");
    const int64_t now = call_.board.clock().now_ms();
    // An unknown user-id is checked like a real one (the pool spends the
    // same work on it) and waits its turn the same way. While logons are
    // refused the refusal too takes a while.
    guess_ = Guess{text, account ? accounts::password_hash(*account) : std::string(), now,
                   std::nullopt, false};
    // Without a turn the guess holds no place in the lines, and tick() refuses it once the second
    // is up: typed at 5000, it is refused at the first tick from 6000 on.
    if (!call_.locked_out(now))
        guess_->turn = call_.guards.logons.wait({call_.user_id, call_.io.address()}, now);
    tick();
}

std::optional<int64_t> LogonDialogue::next_due_ms() const {
    if (!guess_ || guess_->checking) return std::nullopt;
    if (!guess_->turn) return guess_->typed_ms + LOCKED_ANSWER_MS;
    return call_.guards.logons.turn(*guess_->turn, call_.board.clock().now_ms());
}

void LogonDialogue::tick() {
    if (!guess_ || guess_->checking) return;
    const int64_t now = call_.board.clock().now_ms();
    LogonThrottle& throttle = call_.guards.logons;
    // Tested before the turn, because turn() calls a locked-out guess due at once and it would be
    // checked. The refusal is still timed from typed_ms, so a guess that has waited over a second
    // is refused in this same tick.
    if (guess_->turn && call_.locked_out(now)) {
        // Shut out while it waited: it leaves the line and is refused unread.
        throttle.withdraw(*guess_->turn);
        guess_->turn.reset();
    }
    if (!guess_->turn) {
        if (now >= guess_->typed_ms + LOCKED_ANSWER_MS) refuse_unread();
        return;
    }
    if (const std::optional<int64_t> at = throttle.turn(*guess_->turn, now); at && *at <= now)
        check_password();
}

void LogonDialogue::refuse_unread() {
    sodium_memzero(guess_->password.data(), guess_->password.size());
    guess_.reset();
    refused_.refuse_locked();
}

void LogonDialogue::check_password() {
    guess_->checking = true;
    call_.guards.logons.checking(*guess_->turn);
    std::weak_ptr<bool> alive = call_.alive;
    guess_->after_call = std::make_shared<std::optional<CheckAfterCall>>();
    // The callback may outlive this object, so it looks at alive before touching a member. It
    // carries after_call and known itself, and drop() fills after_call through the same shared
    // pointer.
    const SessionIo::PasswordWork work = call_.io.verify_password(
        guess_->hash, guess_->password,
        [this, alive, after_call = guess_->after_call, known = !guess_->hash.empty()](bool ok) {
            if (alive.expired()) {
                // The call ended during the check; the answer still counts.
                if (*after_call) (*after_call)->answered(ok && known);
                return;
            }
            password_checked(ok);
            call_.session.replay_typed_ahead();
        });
    if (work == SessionIo::PasswordWork::refused) {
        forget_guess();
        return call_.session.busy();
    }
    // The answer may have come inside verify_password() and emptied guess_, hence the test.
    if (guess_) sodium_memzero(guess_->password.data(), guess_->password.size());
    if (work == SessionIo::PasswordWork::waiting) call_.session.told_to_wait();
}

void LogonDialogue::password_checked(bool ok) {
    // An empty hash stands for an unknown user-id, which stays wrong even if the check reports a
    // match.
    const bool right = ok && !guess_->hash.empty();
    const LogonThrottle::Guess turn = *guess_->turn;
    guess_.reset();
    // The throttle hears the answer before the caller does, so the new delay or lockout already
    // holds when refuse() asks again.
    refused_.audit_lockout(call_.guards.logons.answered(turn, right, call_.board.clock().now_ms()));
    if (!right) return refused_.refuse("wrong user-id or password");
    admit();
}

// A user-id already on line counts as a failed logon of this call through refuse(), but not as a
// failure in the throttle.
void LogonDialogue::admit() {
    if (call_.board.channels().find_user(call_.user_id.c_str()) >= 0)
        return refused_.refuse(call_.user_id + " is already on line");
    call_.session.logged_on();
}

LogonDialogue::Dropped LogonDialogue::drop(const std::string& how, bool answer_comes) {
    if (!guess_) return Dropped::none;
    // The turn is not withdrawn here: the guess stays at the front of its lines until
    // CheckAfterCall::answered() reports it, so those behind it keep waiting.
    if (guess_->checking && answer_comes) {
        // Hanging up neither makes a right password a failed logon nor lets a
        // wrong one off: the answer decides, and the lines wait for it.
        guess_->after_call->emplace(refused_.call_ended_checking(*guess_->turn, how));
        guess_.reset();
        return Dropped::checking;
    }
    forget_guess();
    return Dropped::unchecked;
}

void LogonDialogue::forget_guess() {
    if (guess_->turn) call_.guards.logons.withdraw(*guess_->turn);
    sodium_memzero(guess_->password.data(), guess_->password.size());
    guess_.reset();
}

}  // namespace board::sessions

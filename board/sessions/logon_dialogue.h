// The logon a caller types: the greeting, "User-ID: " and "Password: ", and
// the password's check in its turn on the logon throttle, in line with every
// other guess at the user-id or from the address. A lockout answers late as
// well, so that a guesser gains nothing by asking fast.
#pragma once

#include "sessions/logon_throttle.h"
#include "sessions/refused_logons.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace board::sessions {

struct Call;
class SignupDialogue;

class LogonDialogue {
  public:
    LogonDialogue(Call& call, RefusedLogons& refused, SignupDialogue& signup)
        : call_(call), refused_(refused), signup_(signup) {}

    void greet();
    void ask_user_id();
    void ask_password();
    void user_id_line(const std::string& text);  // NEW begins a sign-up
    // The password for the user-id tried: checked once its turn comes.
    void password_line(const std::string& text);
    // A password waiting for its turn: when it falls due on the board's clock.
    std::optional<int64_t> next_due_ms() const;
    void tick();  // checks a password that has fallen due
    // The caller has proved who calls: on, unless the user-id is on line.
    void admit();
    // The call has ended (`how`): a password waiting for its turn is wiped;
    // one whose check is under way (`answer_comes`: the password work was
    // not dropped) is left to its answer, which writes the call's entry.
    enum class Dropped {
        none,       // no password was waiting
        unchecked,  // one was never checked: a try the call left unanswered
        checking,   // one is being checked: its answer decides
    };
    Dropped drop(const std::string& how, bool answer_comes);

  private:
    void check_password();
    void password_checked(bool ok);
    void refuse_unread();  // the guess of a locked-out logon, once its answer is due
    void forget_guess();   // it leaves the throttle's lines unanswered, its password wiped

    Call& call_;
    RefusedLogons& refused_;
    SignupDialogue& signup_;
    // The password typed, until its turn to be checked comes.
    struct Guess {
        std::string password;
        std::string hash;  // empty: no such account
        int64_t typed_ms = 0;
        // Its place in the throttle's lines; none while logons are refused.
        std::optional<LogonThrottle::Guess> turn;
        bool checking = false;
        // Filled when the call ends during the check, for its answer.
        std::shared_ptr<std::optional<CheckAfterCall>> after_call{};
    };
    std::optional<Guess> guess_;
};

}  // namespace board::sessions

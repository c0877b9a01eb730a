// Signing up: "Choose a User-ID: ", "Choose a password: " and "Repeat the
// password: ", then the new account, under the limit of sign-ups from one
// address. A user-id found taken tells that it exists: each one counts as a
// failed logon from the address, its answer waits its turn on the logon
// throttle, and a call that finds too many is ended.
#pragma once

#include "sessions/logon_throttle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace board::sessions {

struct Call;
class RefusedLogons;

class SignupDialogue {
  public:
    SignupDialogue(Call& call, RefusedLogons& refused) : call_(call), refused_(refused) {}

    void start();  // NEW at the User-ID prompt
    void ask_user_id();
    void ask_password();
    void ask_repeat();
    void user_id_line(const std::string& text);
    void password_line(const std::string& text);
    void repeat_line(const std::string& text);
    // A user-id chosen, waiting for its turn to be looked up: when it falls
    // due on the board's clock, and the look-up once it has.
    std::optional<int64_t> next_due_ms() const;
    void tick();
    void drop();  // the call has ended

  private:
    // Refuses a sign-up from an address at its limit, or shut out for its
    // failed logons: back to the logon.
    bool refuse();
    void look_up();  // the chosen user-id, in its turn
    void hashed(const std::string& hash);

    Call& call_;
    RefusedLogons& refused_;
    std::string new_password_;  // until it is repeated
    struct Chosen {
        std::string user_id;
        LogonThrottle::Guess turn;
    };
    std::optional<Chosen> chosen_;  // until it is looked up
    int taken_ = 0;                 // user-ids this call found taken
};

}  // namespace board::sessions

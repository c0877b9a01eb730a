// Signing up: "Choose a User-ID: ", "Choose a password: " and "Repeat the
// password: ", then the new account, under the limit of sign-ups from one
// address.
#pragma once

#include <string>

namespace board::sessions {

struct Call;

class SignupDialogue {
  public:
    explicit SignupDialogue(Call& call) : call_(call) {}

    void start();  // NEW at the User-ID prompt
    void ask_user_id();
    void ask_password();
    void ask_repeat();
    void user_id_line(const std::string& text);
    void password_line(const std::string& text);
    void repeat_line(const std::string& text);

  private:
    // Refuses a sign-up from an address at its limit: back to the logon.
    bool refuse();
    void hashed(const std::string& hash);

    Call& call_;
    std::string new_password_;  // until it is repeated
};

}  // namespace board::sessions

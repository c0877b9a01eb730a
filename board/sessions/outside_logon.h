// The logons a front end brings (SSH, the web): it asks for the user-id and
// the password itself, or proves who calls by a key, and tells the caller
// the answer in its own way. The same throttle and limits hold as for a
// typed logon.
#pragma once

#include <string>

namespace board::sessions {

struct Call;
class LogonDialogue;
class RefusedLogons;

class OutsideLogon {
  public:
    OutsideLogon(Call& call, LogonDialogue& logon, RefusedLogons& refused)
        : call_(call), logon_(logon), refused_(refused) {}

    void begin();  // the line is taken, nothing is shown
    void password(const std::string& user_id, const std::string& password);
    void key_logon(const std::string& user_id);
    void sign_up();  // the dialogue is the caller's from here on

  private:
    bool asking() const;  // a logon may be asked for now

    Call& call_;
    LogonDialogue& logon_;
    RefusedLogons& refused_;
};

}  // namespace board::sessions

// One caller's dialogue with the board, from the User-ID prompt to logoff:
// sign-up, logon, the main menu, and the lines sent into a module. It knows
// nothing of sockets: the front end feeds it lines (or raw keys in a form)
// and carries out what it asks through SessionIo. The session keeps where
// the call is and hands each line, key and tick to the dialogue there.
#pragma once

#include "config/board_config.h"
#include "sessions/call.h"
#include "sessions/call_audit.h"
#include "sessions/guards.h"
#include "sessions/logon_dialogue.h"
#include "sessions/main_menu.h"
#include "sessions/outside_logon.h"
#include "sessions/refused_logons.h"
#include "sessions/signup_dialogue.h"
#include "sessions/typed_ahead.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace board {
class Board;
}

namespace board::sessions {

// What a session needs from its connection and from the world outside the
// event loop's thread.
class SessionIo {
  public:
    virtual ~SessionIo() = default;
    virtual void send(const std::string& text) = 0;  // board text, CP437 and ANSI
    virtual void set_password_mode(bool on) = 0;     // stop echoing typed text
    virtual void set_raw_mode(bool on) = 0;          // keys, not lines (forms)
    virtual void disconnect() = 0;                   // close after sending what is queued
    // Password work is slow on purpose: done off the event loop, the result
    // comes back on it. It may wait its turn behind other callers' first;
    // when too many wait already it is refused, and no result comes.
    enum class PasswordWork { started, waiting, refused };
    virtual PasswordWork hash_password(const std::string& password,
                                       std::function<void(std::string hash)> done) = 0;
    // An empty hash (no such account) costs the same work and is never right.
    virtual PasswordWork verify_password(const std::string& hash, const std::string& password,
                                         std::function<void(bool ok)> done) = 0;
    // The call has ended: password work it asked for that has not begun is
    // dropped, its password wiped. Whether it was: false when there was none
    // or it is under way, its answer still to come.
    virtual bool drop_password_work() { return false; }
    virtual void toggle_utf8() = 0;  // the caller's terminal wants UTF-8
    virtual bool utf8() const = 0;
    virtual const std::string& address() const = 0;  // where the caller is, for the guards
    virtual const char* front_end() const = 0;       // "telnet", "ssh", "web": for the log
    // A key the board took at once (the main menu's), echoed as typed text
    // is: not at all when the caller's terminal echoes by itself.
    virtual void echo(const std::string& text) { send(text); }
    // The character set the user chose at an earlier call; it wins over the
    // one the terminal's type gave.
    virtual void set_utf8(bool on) {
        if (on != utf8()) toggle_utf8();
    }
    // The answer to a logon the front end asked for (Session::outside_password),
    // once it is known; a telnet line never asks.
    virtual void logon_answered(bool /*ok*/) {}
    // The caller is logged on: the connection is a stranger's no more.
    virtual void logged_on() {}
    // The user is known: the connection, which waited on `channel` in the
    // hall, takes a line for the caller. The line's channel, or -1 when every
    // line is taken. A connection that took its line at once keeps it.
    virtual int seat(int channel) { return channel; }
};

class Session {
  public:
    enum class Mode {
        user_id,          // "User-ID: "
        password,         // "Password: "
        choose_id,        // "Choose a User-ID: "
        choose_password,  // "Choose a password: "
        repeat_password,  // "Repeat the password: "
        waiting,          // a password check, or a user-id chosen at sign-up, waits its turn
        main_menu,        // "Select: "
        in_module,        // lines go to the module
        in_form,          // keys go to a full-screen form
        closed,
    };

    Session(Board& board, int channel, const config::Settings& settings, Guards& guards,
            SessionIo& io);

    void start();                        // greeting and the first prompt
    void line(const std::string& text);  // one input line
    // Raw keys, in a form or at the main menu; how many were taken. The menu
    // stops at a key that leaves it: the rest belongs to what comes next.
    std::size_t keys(const std::string& bytes);
    // A front end that asks for the user-id and password itself (SSH): the
    // line is taken, nothing is shown, and logons come from these. The answer
    // goes to SessionIo::logon_answered, under the same throttle and limits.
    void begin_outside();
    void outside_password(const std::string& user_id, const std::string& password);
    void outside_logon(const std::string& user_id);  // proved by other means (a key)
    void outside_signup();                           // the caller asked to sign up
    // The front end knows the caller's terminal now (SSH: the shell began,
    // after the pty): a main menu that waited for it is shown.
    void terminal_ready();
    // The connection is gone; `how` says why, for the audit trail.
    void hang_up(const std::string& how = "the caller hung up");
    Mode mode() const { return mode_; }
    int channel() const { return call_.channel; }
    // After an event outside the caller's input (a form ended by itself).
    void refresh();
    // A password or a user-id chosen at sign-up waiting for its turn to be
    // answered: when it falls due on the board's clock, and the answer once
    // it has.
    std::optional<int64_t> next_due_ms() const;
    void tick();

  private:
    // The dialogues move the call on through these.
    friend class LogonDialogue;
    friend class MainMenu;
    friend class OutsideLogon;
    friend class RefusedLogons;
    friend class SignupDialogue;
    void go(Mode mode) { mode_ = mode; }
    void prompt();  // the prompt of the dialogue the call is in
    void logged_on();
    void after_module_line(int16_t result);
    void busy();  // no password work can start: the call ends
    // The disk is below its reserve: no logon or sign-up now, the call ends.
    void disk_full();
    // The caller's password work waits behind other callers': told so, unless
    // the front end asked for the logon (the SSH client just waits).
    void told_to_wait();
    // Lines typed while a password was checked, answered once it is.
    void replay_typed_ahead();

    Call call_;
    Mode mode_ = Mode::user_id;
    RefusedLogons refused_{call_};
    SignupDialogue signup_{call_, refused_};
    LogonDialogue logon_{call_, refused_, signup_};
    OutsideLogon outside_{call_, logon_, refused_};
    MainMenu menu_{call_};
    TypedAhead typed_ahead_;
};

}  // namespace board::sessions

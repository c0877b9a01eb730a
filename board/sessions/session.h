// One caller's dialogue with the board, from the User-ID prompt to logoff:
// sign-up, logon, the main menu, and the lines sent into a module. It knows
// nothing of sockets: the front end feeds it lines (or raw keys in a form)
// and carries out what it asks through SessionIo.
#pragma once

#include "config/board_config.h"
#include "sessions/call_audit.h"
#include "sessions/guards.h"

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
    // comes back on it. False when too many are in progress already.
    virtual bool hash_password(const std::string& password,
                               std::function<void(std::string hash)> done) = 0;
    // An empty hash (no such account) costs the same work and is never right.
    virtual bool verify_password(const std::string& hash, const std::string& password,
                                 std::function<void(bool ok)> done) = 0;
    virtual void toggle_utf8() = 0;  // the caller's terminal wants UTF-8
    virtual bool utf8() const = 0;
    virtual const std::string& address() const = 0;  // where the caller is, for the guards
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
};

class Session {
  public:
    enum class Mode {
        user_id,          // "User-ID: "
        password,         // "Password: "
        choose_id,        // "Choose a User-ID: "
        choose_password,  // "Choose a password: "
        repeat_password,  // "Repeat the password: "
        waiting,          // a password check is under way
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
    int channel() const { return channel_; }
    // After an event outside the caller's input (a form ended by itself).
    void refresh();
    // A password waiting for its turn to be answered: when it falls due on
    // the board's clock, and the check once it has.
    std::optional<int64_t> next_due_ms() const;
    void tick();

  private:
    void prompt();
    void user_id_line(const std::string& text);
    void password_line(const std::string& text);
    void choose_id_line(const std::string& text);
    void choose_password_line(const std::string& text);
    void repeat_password_line(const std::string& text);
    void account_hashed(const std::string& hash);
    void logged_on();
    void main_menu_line(const std::string& text);
    void show_main_menu();
    std::size_t menu_keys(const std::string& bytes);
    void menu_key(char key);
    void show_who();
    void enter_module(int module, const std::string& first_line);
    void after_module_line(int16_t result);
    void check_password();
    void password_checked(bool right);
    void failed_logon(const std::string& why);
    void refuse_locked();
    void audit_locked(LogonThrottle::Locked locked);
    bool refuse_signup();
    void log_off();
    // The character set the user chose at an earlier call, and choosing anew.
    void use_remembered_charset();
    void toggle_charset();
    // Lines typed while a password is checked, answered once it is.
    void type_ahead(const std::string& text);
    void replay_typed_ahead();
    void forget_typed_ahead();
    CallPlace place() const;
    std::string last_tried() const;

    Board& board_;
    int channel_;
    const config::Settings& settings_;
    Guards& guards_;
    SessionIo& io_;
    Mode mode_ = Mode::user_id;
    std::string user_id_;
    std::string new_password_;
    int failures_ = 0;               // refused logons of this call
    int locked_refusals_ = 0;        // of them, refused unread during a lockout
    bool last_known_ = false;        // whether the last user-id tried is somebody's
    bool refusals_audited_ = false;  // the call's refused logons are in the trail
    bool after_menu_key_ = false;    // a line end right after a menu key belongs to it
    bool outside_ = false;           // logons are asked for by the front end
    bool terminal_known_ = true;     // else the first menu waits for terminal_ready()
    bool menu_waits_ = false;        // logged on before the terminal was known
    // The password typed, until its turn to be checked comes.
    struct Guess {
        std::string password;
        std::string hash;  // empty: no such account
        int64_t due_ms = 0;
        bool checking = false;
    };
    std::optional<Guess> guess_;
    std::deque<std::string> typed_ahead_;  // lines that came during a password check
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace board::sessions

#include "sessions/session.h"

#include "accounts/account_layout.h"
#include "accounts/passwords.h"
#include "accounts/user_ids.h"
#include "host/board.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace board::sessions {

namespace {
const char* const CRLF = "\r\n";

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

Session::Session(Board& board, int channel, const config::Settings& settings, SessionIo& io)
    : board_(board), channel_(channel), settings_(settings), io_(io) {}

void Session::start() {
    board_.channels().set_class(channel_, CLASS_LOGON);
    io_.send(std::string("\x1b[0m\r\n\x1b[1;36mWelcome to the board.\x1b[0m Type NEW at the "
                         "User-ID prompt to sign up.") +
             CRLF + CRLF);
    prompt();
}

void Session::prompt() {
    switch (mode_) {
    case Mode::user_id:
        io_.set_password_mode(false);
        io_.send("User-ID: ");
        break;
    case Mode::password:
        io_.set_password_mode(true);
        io_.send("Password: ");
        break;
    case Mode::choose_id:
        io_.set_password_mode(false);
        io_.send("Choose a User-ID: ");
        break;
    case Mode::choose_password:
        io_.set_password_mode(true);
        io_.send("Choose a password: ");
        break;
    case Mode::repeat_password:
        io_.set_password_mode(true);
        io_.send("Repeat the password: ");
        break;
    case Mode::main_menu:
        show_main_menu();
        break;
    default:
        break;
    }
}

void Session::line(const std::string& text) {
    switch (mode_) {
    case Mode::user_id:
        return user_id_line(text);
    case Mode::password:
        return password_line(text);
    case Mode::choose_id:
        return choose_id_line(text);
    case Mode::choose_password:
        return choose_password_line(text);
    case Mode::repeat_password:
        return repeat_password_line(text);
    case Mode::main_menu:
        return main_menu_line(text);
    case Mode::in_module:
        return after_module_line(board_.input(channel_, text));
    default:
        return;  // a password check is under way, or the session ended
    }
}

void Session::keys(const std::string& bytes) {
    if (mode_ != Mode::in_form) return;
    board_.form_input(channel_, bytes);
    refresh();
}

void Session::refresh() {
    if (mode_ == Mode::in_form && !board_.in_form(channel_)) {
        mode_ = Mode::in_module;
        io_.set_raw_mode(false);
    }
}

void Session::user_id_line(const std::string& text) {
    const std::string id = trim(text);
    if (id.empty()) return prompt();
    if (strcasecmp(id.c_str(), "NEW") == 0) {
        board_.channels().set_class(channel_, CLASS_SIGNUP);
        mode_ = Mode::choose_id;
        return prompt();
    }
    user_id_ = id;
    mode_ = Mode::password;
    prompt();
}

void Session::password_line(const std::string& text) {
    std::optional<AccountRecord> account;
    board_.call(-1, -1, [&] { account = board_.accounts().find(user_id_); });
    std::string hash = account ? accounts::password_hash(*account) : std::string();
    if (account) user_id_ = accounts::user_id(*account);
    // An unknown user-id is checked against a throw-away hash, so that the
    // answer takes as long as for a real account.
    static const std::string decoy = accounts::hash_password("not a password");
    mode_ = Mode::waiting;
    io_.send(CRLF);
    std::weak_ptr<bool> alive = alive_;
    const bool known = account.has_value() && !hash.empty();
    const bool started =
        io_.verify_password(known ? hash : decoy, text, [this, alive, known](bool ok) {
            if (alive.expired()) return;
            if (!ok || !known) return failed_logon("wrong user-id or password");
            if (board_.channels().find_user(user_id_.c_str()) >= 0)
                return failed_logon(user_id_ + " is already on line");
            logged_on();
        });
    if (!started) {
        io_.send("The board is busy, please call again in a minute.\r\n");
        mode_ = Mode::closed;
        io_.disconnect();
    }
}

void Session::failed_logon(const std::string& why) {
    ++failures_;
    io_.send(std::string("\x1b[1;31mLogon refused:\x1b[0m ") + why + CRLF);
    if (failures_ >= settings_.failed_logons) {
        board_.call(-1, -1, [&] {
            board_.audit().record_text("Logon failed", "Line " + std::to_string(channel_) + ": " +
                                                           std::to_string(failures_) +
                                                           " failed logons, last as " + user_id_);
        });
        io_.send("Too many failed logons. Goodbye.\r\n");
        mode_ = Mode::closed;
        io_.disconnect();
        return;
    }
    mode_ = Mode::user_id;
    prompt();
}

void Session::choose_id_line(const std::string& text) {
    const std::string id = trim(text);
    std::string why = accounts::check_user_id(id);
    if (why.empty()) {
        std::optional<AccountRecord> existing;
        board_.call(-1, -1, [&] { existing = board_.accounts().find(id); });
        if (existing) why = "that user-id is taken";
    }
    if (!why.empty()) {
        io_.send("Sorry, " + why + "." + CRLF);
        return prompt();
    }
    user_id_ = id;
    mode_ = Mode::choose_password;
    prompt();
}

void Session::choose_password_line(const std::string& text) {
    io_.send(CRLF);
    if (text.size() < 4) {
        io_.send("A password has at least 4 characters.\r\n");
        return prompt();
    }
    new_password_ = text;
    mode_ = Mode::repeat_password;
    prompt();
}

void Session::repeat_password_line(const std::string& text) {
    io_.send(CRLF);
    if (text != new_password_) {
        new_password_.clear();
        io_.send("The passwords differ. Choose again.\r\n");
        mode_ = Mode::choose_password;
        return prompt();
    }
    new_password_.clear();
    mode_ = Mode::waiting;
    std::weak_ptr<bool> alive = alive_;
    const bool started = io_.hash_password(text, [this, alive](std::string hash) {
        if (alive.expired()) return;
        bool created = false;
        board_.call(-1, -1, [&] {
            AccountRecord a = accounts::make_account(
                user_id_, settings_.new_user_credits,
                static_cast<uint16_t>(settings_.new_user_days), settings_.new_user_keys,
                static_cast<uint32_t>(board_.clock().wall_now()));
            accounts::set_password_hash(a, hash);
            created = !hash.empty() && board_.accounts().insert(a);
            if (created) board_.audit().record_text("New user", user_id_ + " signed up");
        });
        if (!created) {
            io_.send("Sorry, that user-id was just taken.\r\n");
            mode_ = Mode::choose_id;
            return prompt();
        }
        io_.send("Welcome aboard, " + user_id_ + "!\r\n");
        logged_on();
    });
    if (!started) {
        io_.send("The board is busy, please call again in a minute.\r\n");
        mode_ = Mode::closed;
        io_.disconnect();
    }
}

void Session::logged_on() {
    io_.set_password_mode(false);
    if (Status on = board_.logon(channel_, user_id_); !on) return failed_logon(on.error());
    mode_ = Mode::main_menu;
    prompt();
}

void Session::show_main_menu() {
    const auto& c = board_.channels().at(channel_);
    std::string menu = std::string(CRLF) + "\x1b[1;36mMain menu\x1b[0m  (credits " +
                       std::to_string(accounts::credits(c.account)) + ", days " +
                       std::to_string(c.account.days) + ")" + CRLF;
    const auto& modules = board_.modules();
    for (std::size_t i = 0; i < modules.size(); ++i)
        menu += "  \x1b[1;37m" + std::to_string(i + 1) + "\x1b[0m  " + modules[i].name + CRLF;
    menu += std::string("  \x1b[1;37mU\x1b[0m  UTF-8 terminal: ") + (io_.utf8() ? "on" : "off") +
            CRLF + "  \x1b[1;37mX\x1b[0m  Log off" + CRLF + "Select: ";
    io_.send(menu);
}

void Session::main_menu_line(const std::string& text) {
    const std::string choice = trim(text);
    // An empty line asks again without drawing the whole menu once more.
    if (choice.empty()) return io_.send("Select: ");
    if (strcasecmp(choice.c_str(), "X") == 0) return log_off();
    if (strcasecmp(choice.c_str(), "U") == 0) {
        io_.toggle_utf8();
        return prompt();
    }
    const auto& modules = board_.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        if (choice == number || strcasecmp(choice.c_str(), modules[i].name.c_str()) == 0)
            return enter_module(static_cast<int>(i), text);
    }
    io_.send("No such choice." + std::string(CRLF));
    prompt();
}

void Session::enter_module(int module, const std::string& first_line) {
    board_.enter_module(channel_, module);
    mode_ = Mode::in_module;
    after_module_line(board_.input(channel_, first_line));
}

void Session::after_module_line(int16_t result) {
    if (board_.in_form(channel_)) {
        mode_ = Mode::in_form;
        io_.set_raw_mode(true);
        return;
    }
    if (result == 0) {
        mode_ = Mode::main_menu;
        prompt();
    }
}

void Session::log_off() {
    io_.send("Goodbye!\r\n");
    mode_ = Mode::closed;
    board_.logoff(channel_);
    io_.disconnect();
}

void Session::hang_up() {
    if (mode_ == Mode::closed) return;
    mode_ = Mode::closed;
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    board_.logoff(channel_);
    board_.channels().set_class(channel_, CLASS_FREE);
}

}  // namespace board::sessions

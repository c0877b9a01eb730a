#include "sessions/session.h"

#include "accounts/account_layout.h"
#include "accounts/passwords.h"
#include "accounts/user_ids.h"
#include "host/board.h"
#include "sessions/call_audit.h"

#include <algorithm>
#include <cctype>
#include <sodium.h>
#include <strings.h>
#include <utility>

namespace board::sessions {

namespace {
const char* const CRLF = "\r\n";
// How long a logon refused for too many failures waits for its answer.
constexpr int64_t LOCKED_ANSWER_MS = 1000;

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

Session::Session(Board& board, int channel, const config::Settings& settings, Guards& guards,
                 SessionIo& io)
    : board_(board), channel_(channel), settings_(settings), guards_(guards), io_(io) {}

void Session::start() {
    board_.channels().set_class(channel_, CLASS_LOGON);
    io_.send(std::string("\x1b[0m\r\n\x1b[1;36mWelcome to the board.\x1b[0m Type NEW at the "
                         "User-ID prompt to sign up.") +
             CRLF + CRLF);
    prompt();
}

void Session::begin_outside() {
    board_.channels().set_class(channel_, CLASS_LOGON);
    outside_ = true;
    terminal_known_ = false;
}

void Session::terminal_ready() {
    terminal_known_ = true;
    if (std::exchange(menu_waits_, false) && mode_ == Mode::main_menu) prompt();
}

void Session::outside_password(const std::string& user_id, const std::string& password) {
    if (mode_ != Mode::user_id || !outside_) return io_.logon_answered(false);
    user_id_ = trim(user_id);
    mode_ = Mode::password;
    password_line(password);
}

void Session::outside_logon(const std::string& user_id) {
    if (mode_ != Mode::user_id || !outside_) return io_.logon_answered(false);
    std::optional<AccountRecord> account;
    board_.call(-1, -1, [&] { account = board_.accounts().find(user_id); });
    last_known_ = account.has_value();
    user_id_ = account ? accounts::user_id(*account) : trim(user_id);
    if (!account) return failed_logon("wrong user-id or key");
    // A key proves who calls, but while logons to that user-id or from that
    // address are refused, they are refused however they come.
    if (guards_.logons.locked({user_id_, io_.address()}, board_.clock().now_ms()))
        return refuse_locked();
    if (board_.channels().find_user(user_id_.c_str()) >= 0)
        return failed_logon(user_id_ + " is already on line");
    logged_on();
}

void Session::outside_signup() {
    if (mode_ != Mode::user_id || !outside_) return;
    outside_ = false;  // the dialogue is the caller's from here on
    io_.send(CRLF);
    user_id_line("NEW");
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
        io_.set_raw_mode(true);  // the menu answers single keys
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
    case Mode::waiting:
        // Typed ahead while a password is checked: answered once it is.
        return type_ahead(text);
    default:
        return;  // the session ended
    }
}

std::size_t Session::keys(const std::string& bytes) {
    if (mode_ == Mode::main_menu) return menu_keys(bytes);
    if (mode_ != Mode::in_form) return bytes.size();
    board_.form_input(channel_, bytes);
    refresh();
    return bytes.size();
}

void Session::refresh() {
    if (mode_ == Mode::in_form && !board_.in_form(channel_)) {
        mode_ = Mode::in_module;
        io_.set_raw_mode(false);
        replay_typed_ahead();
    }
}

void Session::user_id_line(const std::string& text) {
    const std::string id = trim(text);
    if (id.empty()) return prompt();
    if (strcasecmp(id.c_str(), "NEW") == 0) {
        if (refuse_signup()) return prompt();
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
    last_known_ = account.has_value();
    if (account) user_id_ = accounts::user_id(*account);
    mode_ = Mode::waiting;
    io_.send(CRLF);
    const int64_t now = board_.clock().now_ms();
    const LogonThrottle::Keys keys{user_id_, io_.address()};
    // An unknown user-id is checked like a real one (the pool spends the
    // same work on it) and waits its turn the same way. While logons are
    // refused the refusal too takes a while, so that a guesser gains
    // nothing by asking fast.
    const int64_t due = guards_.logons.locked(keys, now) ? now + LOCKED_ANSWER_MS
                                                         : guards_.logons.reserve(keys, now);
    guess_ = Guess{text, account ? accounts::password_hash(*account) : std::string(), due, false};
    if (guess_->due_ms <= now) check_password();
}

std::optional<int64_t> Session::next_due_ms() const {
    if (!guess_ || guess_->checking) return std::nullopt;
    return guess_->due_ms;
}

void Session::tick() {
    if (guess_ && !guess_->checking && board_.clock().now_ms() >= guess_->due_ms) check_password();
    replay_typed_ahead();
}

void Session::check_password() {
    if (guards_.logons.locked({user_id_, io_.address()}, board_.clock().now_ms())) {
        sodium_memzero(guess_->password.data(), guess_->password.size());
        guess_.reset();
        return refuse_locked();
    }
    guess_->checking = true;
    std::weak_ptr<bool> alive = alive_;
    const bool started =
        io_.verify_password(guess_->hash, guess_->password, [this, alive](bool ok) {
            if (alive.expired()) return;
            password_checked(ok);
            replay_typed_ahead();
        });
    sodium_memzero(guess_->password.data(), guess_->password.size());
    if (!started) {
        guess_.reset();
        io_.send("The board is busy, please call again in a minute.\r\n");
        mode_ = Mode::closed;
        io_.disconnect();
    }
}

void Session::password_checked(bool ok) {
    const bool right = ok && !guess_->hash.empty();
    guess_.reset();
    const int64_t now = board_.clock().now_ms();
    const LogonThrottle::Keys keys{user_id_, io_.address()};
    // A lockout that began while this guess was checked holds for it too.
    if (guards_.logons.locked(keys, now)) return refuse_locked();
    audit_locked(guards_.logons.answered(keys, right, now));
    if (!right) return failed_logon("wrong user-id or password");
    if (board_.channels().find_user(user_id_.c_str()) >= 0)
        return failed_logon(user_id_ + " is already on line");
    logged_on();
}

void Session::refuse_locked() {
    ++locked_refusals_;
    failed_logon("too many failed logons, please call again later");
}

void Session::audit_locked(LogonThrottle::Locked locked) {
    if (!locked.user_id && !locked.address) return;
    const std::string what =
        " failed logons, refused for " + std::to_string(guards_.logons.lockout_ms() / 1000) + " s";
    const std::string count = std::to_string(guards_.logons.lockout_failures());
    board_.call(-1, -1, [&] {
        if (locked.user_id)
            board_.audit().record_text(
                "Logons refused",
                (last_known_ ? "user-id " + user_id_ : std::string("an unknown user-id")) + ": " +
                    count + what);
        if (locked.address)
            board_.audit().record_text("Logons refused",
                                       "address " + io_.address() + ": " + count + what);
    });
}

void Session::failed_logon(const std::string& why) {
    ++failures_;
    if (outside_) {
        // The front end tells the caller in its own way.
        mode_ = Mode::user_id;
        if (failures_ >= settings_.failed_logons) {
            if (failures_ > locked_refusals_)
                audit_refused_call(board_, place(), failures_, last_tried(), "disconnected");
            refusals_audited_ = true;
            mode_ = Mode::closed;
            io_.logon_answered(false);
            return io_.disconnect();
        }
        return io_.logon_answered(false);
    }
    io_.send(std::string("\x1b[1;31mLogon refused:\x1b[0m ") + why + CRLF);
    if (failures_ >= settings_.failed_logons) {
        // Refusals during a lockout are in its one entry already.
        if (failures_ > locked_refusals_)
            audit_refused_call(board_, place(), failures_, last_tried(), "disconnected");
        refusals_audited_ = true;
        io_.send("Too many failed logons. Goodbye.\r\n");
        mode_ = Mode::closed;
        io_.disconnect();
        return;
    }
    mode_ = Mode::user_id;
    prompt();
}

bool Session::refuse_signup() {
    if (guards_.signups.allowed(io_.address(), board_.clock().now_ms())) return false;
    if (guards_.signups.refused(io_.address())) {
        board_.call(-1, -1, [&] {
            board_.audit().record_text("Sign-up refused",
                                       "address " + io_.address() + ": " +
                                           std::to_string(guards_.signups.per_hour()) +
                                           " sign-ups within the hour");
        });
    }
    io_.send("Sorry, no more sign-ups from where you call for now. Please call again later.\r\n");
    board_.channels().set_class(channel_, CLASS_LOGON);
    mode_ = Mode::user_id;
    return true;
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
    if (std::string why = accounts::check_new_password(text); !why.empty()) {
        why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        io_.send(why + "." + CRLF);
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
        account_hashed(hash);
        replay_typed_ahead();
    });
    if (!started) {
        io_.send("The board is busy, please call again in a minute.\r\n");
        mode_ = Mode::closed;
        io_.disconnect();
    }
}

void Session::account_hashed(const std::string& hash) {
    // Checked again: sign-ups from one place may have raced each other.
    if (refuse_signup()) return prompt();
    bool created = false;
    board_.call(-1, -1, [&] {
        AccountRecord a = accounts::make_account(
            user_id_, settings_.new_user_credits, static_cast<uint16_t>(settings_.new_user_days),
            settings_.new_user_keys, static_cast<uint32_t>(board_.clock().wall_now()));
        accounts::set_password_hash(a, hash);
        created = !hash.empty() && board_.accounts().insert(a);
        if (created) board_.audit().record_text("New user", user_id_ + " signed up");
    });
    if (created) guards_.signups.signed_up(io_.address(), board_.clock().now_ms());
    if (!created) {
        io_.send("Sorry, that user-id was just taken.\r\n");
        mode_ = Mode::choose_id;
        return prompt();
    }
    io_.send("Welcome aboard, " + user_id_ + "!\r\n");
    logged_on();
}

void Session::logged_on() {
    io_.set_password_mode(false);
    use_remembered_charset();
    if (Status on = board_.logon(channel_, user_id_); !on) return failed_logon(on.error());
    if (outside_) {
        outside_ = false;
        io_.logon_answered(true);
    }
    audit_logon(board_, place(), user_id_);
    mode_ = Mode::main_menu;
    // The menu shows the character set in use, which the terminal decides.
    if (!terminal_known_) {
        menu_waits_ = true;
        return;
    }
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
            CRLF + "  \x1b[1;37mW\x1b[0m  Who is on line" + CRLF + "  \x1b[1;37mX\x1b[0m  Log off" +
            CRLF + "Select: ";
    io_.send(menu);
}

void Session::main_menu_line(const std::string& text) {
    const std::string choice = trim(text);
    // An empty line asks again without drawing the whole menu once more.
    if (choice.empty()) return io_.send("Select: ");
    if (strcasecmp(choice.c_str(), "X") == 0) return log_off();
    if (strcasecmp(choice.c_str(), "W") == 0) return show_who();
    if (strcasecmp(choice.c_str(), "U") == 0) {
        toggle_charset();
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
    io_.set_raw_mode(false);  // a module reads whole lines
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
    mode_ = Mode::closed;
    // The modules' logoff texts come before the board's goodbye.
    board_.logoff(channel_);
    audit_logoff(board_, place(), user_id_, "logged off");
    io_.send("Goodbye!\r\n");
    io_.disconnect();
}

void Session::hang_up(const std::string& how) {
    if (mode_ == Mode::closed) return;
    mode_ = Mode::closed;
    const bool was_on = board_.channels().at(channel_).logged_on;
    // A password still waiting for its check is a try the call ended.
    const int tries = failures_ + (guess_ ? 1 : 0);
    if (guess_) sodium_memzero(guess_->password.data(), guess_->password.size());
    guess_.reset();
    forget_typed_ahead();
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    board_.logoff(channel_);
    board_.channels().set_class(channel_, CLASS_FREE);
    if (was_on)
        audit_logoff(board_, place(), user_id_, how);
    else if (!refusals_audited_ && tries > locked_refusals_)
        audit_refused_call(board_, place(), tries, last_tried(), how);
}

CallPlace Session::place() const {
    return CallPlace{channel_, io_.address()};
}

std::string Session::last_tried() const {
    // A user-id that is nobody's may be a password typed at the wrong prompt:
    // it is not written down.
    return last_known_ ? user_id_ : std::string("an unknown user-id");
}

}  // namespace board::sessions

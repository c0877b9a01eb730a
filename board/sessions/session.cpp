#include "sessions/session.h"

#include "host/board.h"
#include "host/user_charset.h"
#include "sessions/call_audit.h"

#include <sodium.h>
#include <utility>

namespace board::sessions {

Session::Session(Board& board, int channel, const config::Settings& settings, Guards& guards,
                 SessionIo& io)
    : call_{*this, board, channel, settings, guards, io} {}

void Session::start() {
    logon_.greet();
    prompt();
}

void Session::begin_outside() {
    outside_.begin();
    menu_.terminal_unknown();
}

void Session::terminal_ready() {
    menu_.terminal_ready();
}

void Session::outside_password(const std::string& user_id, const std::string& password) {
    outside_.password(user_id, password);
}

void Session::outside_logon(const std::string& user_id) {
    outside_.key_logon(user_id);
}

void Session::outside_signup() {
    outside_.sign_up();
}

void Session::prompt() {
    switch (mode_) {
    case Mode::user_id:
        return logon_.ask_user_id();
    case Mode::password:
        return logon_.ask_password();
    case Mode::choose_id:
        return signup_.ask_user_id();
    case Mode::choose_password:
        return signup_.ask_password();
    case Mode::repeat_password:
        return signup_.ask_repeat();
    case Mode::main_menu:
        return menu_.show();
    default:
        return;
    }
}

void Session::line(const std::string& text) {
    switch (mode_) {
    case Mode::user_id:
        return logon_.user_id_line(text);
    case Mode::password:
        return logon_.password_line(text);
    case Mode::choose_id:
        return signup_.user_id_line(text);
    case Mode::choose_password:
        return signup_.password_line(text);
    case Mode::repeat_password:
        return signup_.repeat_line(text);
    case Mode::main_menu:
        return menu_.line(text);
    case Mode::in_module:
        // The module's answer may write: held while the disk is full, the
        // caller staying where it is.
        if (call_.board.writes_held())
            return call_.io.send(std::string("\r\n") + records::DISK_FULL_TEXT + "\r\n");
        return after_module_line(call_.board.input(call_.channel, text));
    case Mode::waiting:
        // Typed ahead while a password is checked: answered once it is.
        return typed_ahead_.keep(text);
    default:
        return;  // the session ended
    }
}

std::size_t Session::keys(const std::string& bytes) {
    if (mode_ == Mode::main_menu) return menu_.keys(bytes);
    if (mode_ != Mode::in_form) return bytes.size();
    // A key may end the form, and the module's call that follows may write.
    if (call_.board.writes_held()) {
        call_.board.form_notice(call_.channel, records::DISK_FULL_TEXT);
        return bytes.size();
    }
    call_.board.form_input(call_.channel, bytes);
    refresh();
    return bytes.size();
}

void Session::refresh() {
    if (mode_ == Mode::in_form && !call_.board.in_form(call_.channel)) {
        mode_ = Mode::in_module;
        call_.io.set_raw_mode(false);
        replay_typed_ahead();
    }
}

std::optional<int64_t> Session::next_due_ms() const {
    if (auto chosen = signup_.next_due_ms()) return chosen;
    return logon_.next_due_ms();
}

void Session::tick() {
    logon_.tick();
    signup_.tick();
    replay_typed_ahead();
}

void Session::logged_on() {
    Board& board = call_.board;
    SessionIo& io = call_.io;
    io.set_password_mode(false);
    // The character set the user chose at an earlier call.
    std::optional<bool> chosen;
    board.transaction([&] { chosen = remembered_utf8(board.store(), call_.user_id); });
    if (chosen) io.set_utf8(*chosen);
    // A logon writes the account and runs every module's logon, which may
    // write: with the disk full the caller is told so and let go.
    if (board.writes_held()) return disk_full();
    const int line = io.seat(call_.channel);
    if (line < 0) {
        log_lines_busy(call_.place(), call_.user_id);
        io.send("\r\nAll lines are busy. Please call again later.\r\n");
        hang_up("all lines were busy");
        return io.disconnect();
    }
    call_.channel = line;
    if (Status on = board.logon(call_.channel, call_.user_id); !on)
        return refused_.refuse(on.error());
    io.logged_on();
    if (call_.outside) {
        call_.outside = false;
        io.logon_answered(true);
    }
    audit_logon(board, call_.place(), call_.user_id);
    mode_ = Mode::main_menu;
    menu_.open();
}

void Session::disk_full() {
    call_.io.send(std::string("\r\n") + records::DISK_FULL_TEXT + "\r\n");
    hang_up("the disk was full");
    call_.io.disconnect();
}

void Session::after_module_line(int16_t result) {
    if (call_.board.in_form(call_.channel)) {
        mode_ = Mode::in_form;
        call_.io.set_raw_mode(true);
        return;
    }
    if (result == 0) {
        mode_ = Mode::main_menu;
        prompt();
    }
}

void Session::busy() {
    call_.io.send("The board is busy, please call again in a minute.\r\n");
    mode_ = Mode::closed;
    call_.io.disconnect();
}

void Session::told_to_wait() {
    if (!call_.outside) call_.io.send("Many callers are logging on; please wait a moment.\r\n");
}

void Session::replay_typed_ahead() {
    // A form takes keys, not lines: what was typed before it waits for its end.
    while (mode_ != Mode::waiting && mode_ != Mode::closed && mode_ != Mode::in_form) {
        std::optional<std::string> text = typed_ahead_.next();
        if (!text) return;
        line(*text);
        sodium_memzero(text->data(), text->size());
    }
}

void Session::hang_up(const std::string& how) {
    if (mode_ == Mode::closed) return;
    mode_ = Mode::closed;
    Board& board = call_.board;
    const bool was_on = board.channels().at(call_.channel).logged_on;
    // A password still waiting for its check is a try the call ended; one
    // whose check is under way is answered still, and the answer writes the
    // call's entry.
    const bool work_dropped = call_.io.drop_password_work();
    const LogonDialogue::Dropped dropped = logon_.drop(how, !work_dropped);
    signup_.drop();
    typed_ahead_.forget();
    *call_.alive = false;
    call_.alive = std::make_shared<bool>(true);
    board.logoff(call_.channel);
    board.channels().set_class(call_.channel, CLASS_FREE);
    if (was_on)
        audit_logoff(board, call_.place(), call_.user_id, how);
    else if (dropped != LogonDialogue::Dropped::checking)
        refused_.call_ended(dropped == LogonDialogue::Dropped::unchecked ? 1 : 0, how);
}

}  // namespace board::sessions

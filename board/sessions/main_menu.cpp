#include "sessions/main_menu.h"

#include "accounts/account_layout.h"
#include "host/board.h"
#include "host/user_charset.h"
#include "sessions/call.h"
#include "sessions/session.h"
#include "sessions/typed_text.h"
#include "sessions/who_list.h"

#include <strings.h>
#include <utility>

namespace board::sessions {

namespace {
using Mode = Session::Mode;
const char* const CRLF = "\r\n";
const char ESC = '\x1b';

bool line_end(char c) {
    return c == '\r' || c == '\n';
}

// The end of a cursor or function key's sequence that starts with ESC at
// `at`: ESC [ or ESC O, parameters, and one final byte.
std::size_t past_escape(const std::string& bytes, std::size_t at) {
    std::size_t i = at + 1;
    if (i >= bytes.size() || (bytes[i] != '[' && bytes[i] != 'O')) return i;
    for (++i; i < bytes.size(); ++i)
        if (bytes[i] >= 0x40 && bytes[i] <= 0x7e) return i + 1;
    return i;
}
}  // namespace

void MainMenu::terminal_ready() {
    terminal_known_ = true;
    if (std::exchange(waits_, false) && call_.session.mode() == Mode::main_menu) show();
}

void MainMenu::open() {
    if (!terminal_known_) {
        waits_ = true;
        return;
    }
    show();
}

void MainMenu::show() {
    call_.io.set_raw_mode(true);  // the menu answers single keys
    draw();
}

void MainMenu::draw() {
    const auto& c = call_.board.channels().at(call_.channel);
    std::string menu = std::string(CRLF) + "\x1b[1;36mMain menu\x1b[0m  (credits " +
                       std::to_string(accounts::credits(c.account)) + ", days " +
                       std::to_string(c.account.days) + ")" + CRLF;
    const auto& modules = call_.board.modules();
    for (std::size_t i = 0; i < modules.size(); ++i)
        menu += "  \x1b[1;37m" + std::to_string(i + 1) + "\x1b[0m  " + modules[i].name + CRLF;
    menu += std::string("  \x1b[1;37mU\x1b[0m  UTF-8 terminal: ") +
            (call_.io.utf8() ? "on" : "off") + CRLF + "  \x1b[1;37mW\x1b[0m  Who is on line" +
            CRLF + "  \x1b[1;37mX\x1b[0m  Log off" + CRLF + "Select: ";
    call_.io.send(menu);
}

void MainMenu::line(const std::string& text) {
    const std::string choice = trim(text);
    // An empty line asks again without drawing the whole menu once more.
    if (choice.empty()) return call_.io.send("Select: ");
    if (strcasecmp(choice.c_str(), "X") == 0) return log_off();
    if (strcasecmp(choice.c_str(), "W") == 0) return show_who();
    if (strcasecmp(choice.c_str(), "U") == 0) {
        toggle_charset();
        return show();
    }
    const auto& modules = call_.board.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        if (choice == number || strcasecmp(choice.c_str(), modules[i].name.c_str()) == 0)
            return enter_module(static_cast<int>(i), text);
    }
    call_.io.send("No such choice." + std::string(CRLF));
    show();
}

std::size_t MainMenu::keys(const std::string& bytes) {
    const auto in_menu = [this] { return call_.session.mode() == Mode::main_menu; };
    std::size_t i = 0;
    while (i < bytes.size() && in_menu()) {
        const char c = bytes[i];
        if (c == ESC) {
            i = past_escape(bytes, i);
            after_key_ = false;
            continue;
        }
        ++i;
        if (line_end(c)) {
            if (!std::exchange(after_key_, false)) draw();
            continue;
        }
        after_key_ = false;
        // Other control keys, and bytes no menu choice is made of, do nothing.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) continue;
        key(c);
        after_key_ = true;
    }
    // The key left the menu: its line end goes with it, not to what follows.
    if (!in_menu() && std::exchange(after_key_, false) && i < bytes.size() && line_end(bytes[i]))
        ++i;
    return i;
}

void MainMenu::key(char key) {
    const std::string typed(1, key);
    call_.io.echo(typed + "\r\n");
    call_.board.channels().at(call_.channel).output.caller_line();
    line(typed);
}

void MainMenu::show_who() {
    call_.io.send(std::string("\r\n\x1b[1;36mOn line now\x1b[0m\r\n") +
                  who_list(call_.board.channels(), call_.board.clock().wall_now()) + "Select: ");
}

void MainMenu::toggle_charset() {
    call_.io.toggle_utf8();
    call_.board.transaction(
        [&] { remember_utf8(call_.board.store(), call_.user_id, call_.io.utf8()); });
}

void MainMenu::enter_module(int module, const std::string& first_line) {
    // Entering calls the module, which may write.
    if (call_.board.writes_held()) {
        return call_.io.send(std::string(records::DISK_FULL_TEXT) + CRLF + "Select: ");
    }
    call_.io.set_raw_mode(false);  // a module reads whole lines
    call_.board.enter_module(call_.channel, module);
    call_.session.go(Mode::in_module);
    call_.session.after_module_line(call_.board.input(call_.channel, first_line));
}

void MainMenu::log_off() {
    call_.session.go(Mode::closed);
    // The modules' logoff texts come before the board's goodbye.
    call_.board.logoff(call_.channel);
    audit_logoff(call_.board, call_.place(), call_.user_id, "logged off");
    call_.io.send("Goodbye!\r\n");
    call_.io.disconnect();
}

}  // namespace board::sessions

// The main menu's keys: each key acts at once, without Enter. A client in
// line mode sends a whole line ("1" CR LF): its first key acts and the line
// end after it is ignored. Enter alone draws the menu again.
#include "host/board.h"
#include "sessions/session.h"
#include "sessions/who_list.h"

#include <utility>

namespace board::sessions {

namespace {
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

std::size_t Session::menu_keys(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && mode_ == Mode::main_menu) {
        const char c = bytes[i];
        if (c == ESC) {
            i = past_escape(bytes, i);
            after_menu_key_ = false;
            continue;
        }
        ++i;
        if (line_end(c)) {
            if (!std::exchange(after_menu_key_, false)) show_main_menu();
            continue;
        }
        after_menu_key_ = false;
        // Other control keys, and bytes no menu choice is made of, do nothing.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) continue;
        menu_key(c);
        after_menu_key_ = true;
    }
    // The key left the menu: its line end goes with it, not to what follows.
    if (mode_ != Mode::main_menu && std::exchange(after_menu_key_, false) && i < bytes.size() &&
        line_end(bytes[i]))
        ++i;
    return i;
}

void Session::menu_key(char key) {
    const std::string typed(1, key);
    io_.echo(typed + "\r\n");
    board_.channels().at(channel_).output.caller_line();
    main_menu_line(typed);
}

void Session::show_who() {
    io_.send(std::string("\r\n\x1b[1;36mOn line now\x1b[0m\r\n") +
             who_list(board_.channels(), board_.clock().wall_now()) + "Select: ");
}

}  // namespace board::sessions

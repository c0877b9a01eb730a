// Text read from a file (a module definition file, board.toml) as an error
// shows it to the sysop: every byte that is not printable ASCII written as
// \xNN, so that nothing of the file acts on the terminal (an escape sequence,
// a byte a terminal takes for a control character of its own), and a long
// text cut, so that one line of the file cannot fill the screen.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace board {

// At most this many characters of a file's text are shown, then "...".
inline constexpr std::size_t SHOWN_TEXT_LIMIT = 60;

// The text with every byte outside 0x20 to 0x7e written as \xNN.
inline std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// The text as printable_text writes it, cut after SHOWN_TEXT_LIMIT
// characters (never inside a \xNN) and then "...".
inline std::string shown_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string piece = printable_text(text.substr(i, 1));
        if (out.size() + piece.size() > SHOWN_TEXT_LIMIT) return out + "...";
        out += piece;
    }
    return out;
}

}  // namespace board

/*
 * Walks text byte by byte, stepping over each escape sequence as a whole. Measuring and clipping
 * share escape_length and is_control, so both agree on what takes a column.
 */
#include "forms/ansi_text.h"

namespace board::forms {

namespace {

constexpr char ESC = '\x1b';

// Bytes that take no column: control characters.
bool is_control(unsigned char c) {
    // The byte must come as unsigned: a signed char above 0x7f would be negative and pass for a
    // control character.
    return c < 0x20 || c == 0x7f;
}

}  // namespace

std::size_t escape_length(std::string_view text, std::size_t at) {
    std::size_t p = at + 1;
    if (p >= text.size()) return 1;
    if (text[p] != '[') return 2;
    for (++p; p < text.size(); ++p) {
        const auto c = static_cast<unsigned char>(text[p]);
        // The final byte counts: ESC [ 3 1 m ends at offset 4 and gives 5.
        if (c >= 0x40 && c <= 0x7e) return p + 1 - at;
        if (c < 0x20 || c > 0x3f) return p - at;  // not part of a sequence: it ends here
    }
    return text.size() - at;
}

int visible_width(std::string_view text) {
    int width = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ESC) {
            at += escape_length(text, at);
            continue;
        }
        if (!is_control(static_cast<unsigned char>(text[at]))) ++width;
        ++at;
    }
    return width;
}

std::string clip_visible(std::string_view text, int columns) {
    std::string out;
    int width = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ESC) {
            const std::size_t n = escape_length(text, at);
            out.append(text.substr(at, n));
            at += n;
            continue;
        }
        const bool takes_column = !is_control(static_cast<unsigned char>(text[at]));
        // Stops only at a printable byte too many, so a colour reset right after the last column
        // is still kept.
        if (takes_column && width >= columns) break;
        if (takes_column) ++width;
        out += text[at++];
    }
    return out;
}

}  // namespace board::forms

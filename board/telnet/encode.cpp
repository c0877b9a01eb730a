/*
 * Makes one pass over the text, expanding the bytes telnet treats specially and copying the rest,
 * with no state kept between calls.
 */
#include "telnet/encode.h"

#include "telnet/codes.h"

namespace board::telnet {

std::string encode(std::string_view text, bool binary) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Compared unsigned: where char is signed, 0xFF is -1 and would not equal 255.
        if (static_cast<std::uint8_t>(c) == cmd::IAC) {
            out += "\xFF\xFF";
        } else if (c == '\n') {
            out += "\r\n";
        } else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                out += "\r\n";
                // Skips the LF just written, which would otherwise become a second CR LF.
                ++i;
            } else {
                out.push_back('\r');
                if (!binary) out.push_back('\0');
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace board::telnet

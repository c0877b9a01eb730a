// Turning the board's text into bytes for the telnet connection.
#pragma once

#include <string>
#include <string_view>

namespace board::telnet {

// The bytes that show `text` on the caller's terminal: 0xFF (IAC, also a CP437
// character) is doubled; a bare LF becomes CR LF and an existing CR LF stays;
// a CR not followed by LF becomes CR NUL unless the board sends in binary mode.
// Each call stands alone: a CR at the very end of `text` counts as not
// followed by LF, so a CR LF must not be split across two calls.
std::string encode(std::string_view text, bool binary);

}  // namespace board::telnet

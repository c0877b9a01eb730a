// CP437, the board's character set, as UTF-8 for terminals that want it, and
// characters of a UTF-8 terminal back as CP437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace board::lines {

// Every byte above 0x7F becomes its UTF-8 character; ANSI escapes and ASCII
// pass unchanged.
std::string cp437_to_utf8(std::string_view text);

// The CP437 byte of a Unicode character: ASCII as it is, '?' for characters
// CP437 has no place for.
char cp437_of(uint32_t code_point);

}  // namespace board::lines

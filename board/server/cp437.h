// CP437, the board's character set, as UTF-8 for terminals that want it.
#pragma once

#include <string>
#include <string_view>

namespace board::server {

// Every byte above 0x7F becomes its UTF-8 character; ANSI escapes and ASCII
// pass unchanged.
std::string cp437_to_utf8(std::string_view text);

}  // namespace board::server

// Which character set a caller's terminal gets before the caller says: the
// terminal type it reports (telnet TTYPE, an SSH pty request) looked up in a
// table of known terminals.
#pragma once

#include <string_view>

namespace board::sessions {

// True for terminals known to show UTF-8; BBS clients, unknown types and no
// type at all get CP437. Case does not matter.
bool utf8_by_terminal_type(std::string_view type);

}  // namespace board::sessions

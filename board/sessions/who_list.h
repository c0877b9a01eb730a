// Who is on line, as a caller at the main menu is shown it: each occupied
// line with its user-id, where in the board the caller is and since when.
// Addresses are the sysop's to see (`quendril-board who`), not the callers'.
#pragma once

#include "channels/channel.h"

#include <string>

namespace board::sessions {

// A heading and one row per occupied line, each ended by CR LF; `now` only
// decides whether the logon times need their date.
std::string who_list(const channels::ChannelTable& lines, std::time_t now);

}  // namespace board::sessions

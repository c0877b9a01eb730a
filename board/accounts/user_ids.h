// Which user-ids the board accepts.
#pragma once

#include <string>

namespace board::accounts {

// 3 to 29 characters of letters, digits, blanks and .-_' (so no user-id can
// carry control sequences to other callers), not starting or ending with a
// blank, and not one of the names the raffle keeps for itself.
// Returns an empty text when acceptable, else why not.
std::string check_user_id(const std::string& id);

}  // namespace board::accounts

// `user list [--keys K1,K2]`: one line per user with credits, days, keys
// and last logon, for the command line and the control socket alike.
#pragma once

#include "control/commands.h"

#include <string>
#include <vector>

namespace board::control {

CommandResult user_list(Board& board, const std::vector<std::string>& args);

}  // namespace board::control

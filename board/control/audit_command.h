// `audit [--since WHEN] [--grep TEXT] [--tail N]`: the audit trail's entries,
// oldest first, read from board.db. `--follow` is the command line's own: it
// reads AUDIT.LOG as it grows (cli/audit_follow.h).
#pragma once

#include "control/commands.h"

#include <string>
#include <vector>

namespace board::control {

CommandResult audit_command(Board& board, const std::vector<std::string>& args);

}  // namespace board::control

// Which directories hold a board, and `init`, which makes one: only `serve`
// and `init` create a data directory, so that a mistyped --data is said to
// be wrong instead of becoming a new, empty board.
#pragma once

#include "cli/installation.h"
#include "cli/options.h"
#include "core/result.h"

#include <filesystem>

namespace board::cli {

// The key that opens the sysop menu in the installation's definitions.
inline constexpr const char* SYSOP_KEYS = "USER,SYSOP";

bool holds_board(const std::filesystem::path& dir);
// Fails with "DIR: no board here (...)" unless `dir` holds a board.
Status board_here(const std::filesystem::path& dir);
// `init [--sysop USERID] [--password-stdin]`: the exit status; what it did
// goes to standard output, why it failed to standard error.
int init_board(const std::filesystem::path& dir, const Installation& inst, const Parsed& p);

}  // namespace board::cli

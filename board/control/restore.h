// `restore SRC`: puts a backup's files in place of a data directory's, for a
// directory no server serves. Every file is checked first; what is replaced
// is kept in DIR/replaced-YYYYmmdd-HHMMSS/. A failed check changes nothing.
#pragma once

#include "control/commands.h"

#include <filesystem>
#include <string>
#include <vector>

namespace board::control {

// The problems of the backup files in `folder`, one text each; empty when
// every file is sound: SQLite's integrity check of each database, no record
// longer than its file's stored record length, a board.toml that loads.
std::vector<std::string> check_backup(const std::filesystem::path& folder);

// The caller holds the directory's lock: no server serves it.
CommandResult restore_directory(const std::filesystem::path& data_dir,
                                const std::filesystem::path& source);

}  // namespace board::control

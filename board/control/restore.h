// `restore SRC`: puts a backup's files in place of a data directory's, for a
// directory no server serves. Every file is checked first; what is replaced
// is kept in DIR/replaced-YYYYmmdd-HHMMSS/. A failed check changes nothing.
#pragma once

#include "control/commands.h"

#include <filesystem>
#include <string>
#include <vector>

namespace board::control {

// The folder a restore copies and checks the backup in, inside DIR.
inline constexpr const char* STAGING_PREFIX = "restoring-";

// Removes the staging folders that restores killed before they ended left in
// `data_dir`; the folders removed.
std::vector<std::filesystem::path> clear_restore_staging(const std::filesystem::path& data_dir);

// The backup is checked as a start would check the board, with the module
// libraries of `library_dir`; the restored trail keeps the replaced board's
// entries written since the backup. The caller holds the directory's lock: no
// server serves it.
CommandResult restore_directory(const std::filesystem::path& data_dir,
                                const std::filesystem::path& source,
                                const std::filesystem::path& library_dir);

}  // namespace board::control

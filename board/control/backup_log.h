// The log's lines for backups, the sysop's and the daily one alike: each
// kind's wording in one place.
#pragma once

#include <filesystem>

namespace board::control {

// A backup went into `dest`; `daily`: made at the daily cleanup, not asked for.
void log_backup_made(const std::filesystem::path& dest, bool daily);

}  // namespace board::control

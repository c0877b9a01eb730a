// The log's lines for backups, the sysop's and the daily one alike: each
// kind's wording in one place.
#pragma once

#include <filesystem>
#include <string>

namespace board::control {

// A backup went into `dest`; `daily`: made at the daily cleanup, not asked for.
void log_backup_made(const std::filesystem::path& dest, bool daily);
// The daily backup was not made, for `why`.
void log_daily_backup_failed(const std::string& why);

}  // namespace board::control

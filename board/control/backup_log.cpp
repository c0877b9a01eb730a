/*
 * Writes one log line for a backup that was made, worded by whether it was the daily one or the
 * sysop's, and one for a daily backup that failed.
 */
#include "control/backup_log.h"

#include "core/log_line.h"

namespace board::control {

void log_backup_made(const std::filesystem::path& dest, bool daily) {
    if (daily) {
        log_watched("daily backup in %s", dest.c_str());
    } else {
        log_watched("backup into %s, asked for by the sysop", dest.c_str());
    }
}

void log_daily_backup_failed(const std::string& why) {
    log_watched("daily backup: %s", why.c_str());
}

}  // namespace board::control

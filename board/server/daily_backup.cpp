/*
 * Writes one dated copy of the board into the backup folder, then removes the oldest copies beyond
 * the number to keep. The name daily_backup() gives a copy is also what backups_beyond() sorts by,
 * so the two must agree on its form. Failures end in the log, and the caller gets no result.
 */
#include "server/daily_backup.h"

#include "control/backup.h"
#include "control/backup_files.h"
#include "control/backup_log.h"
#include "core/local_time.h"
#include "core/log_line.h"
#include "host/board.h"

#include <algorithm>
#include <sys/stat.h>

namespace board::server {

namespace fs = std::filesystem;

// Zero-padded fields make 6 + 8 + 1 + 6 = 21 characters, the shortest name backups_beyond()
// accepts.
std::string daily_backup_name(std::time_t now) {
    return local_time_text(now, "board-%Y%m%d-%H%M%S");
}

std::vector<fs::path> backups_beyond(const fs::path& folder, int keep) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // The name sorts by time: board-YYYYmmdd-HHMMSS.
        if (e.is_directory(ec) && name.size() >= 21 && name.compare(0, 6, "board-") == 0)
            found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    // A negative keep counts as 0; cast unclamped, it would become a huge number and nothing would
    // be pruned. With 5 found and 3 kept, the first 2 stay in the list.
    const std::size_t kept = static_cast<std::size_t>(std::max(keep, 0));
    if (found.size() <= kept) return {};
    found.resize(found.size() - kept);
    return found;
}

void daily_backup(Board& board, const config::Settings& settings, const fs::path& data_dir) {
    if (settings.backup_folder.empty()) return;
    fs::path folder = settings.backup_folder;
    if (folder.is_relative()) folder = data_dir / folder;
    std::error_code ec;
    if (!fs::exists(folder, ec) && mkdir(folder.c_str(), 0700) != 0) {
        control::log_daily_backup_failed(folder.string() + " cannot be made");
        return;
    }
    const std::string name = daily_backup_name(board.clock().wall_now());
    fs::path dest = folder / name;
    for (int n = 2; fs::exists(dest, ec) && n < 100; ++n)
        dest = folder / (name + "-" + std::to_string(n));
    auto written = control::backup_now(board, dest);
    if (!written) {
        control::log_daily_backup_failed(written.error());
        return;
    }
    control::log_backup_made(dest, true);
    // Reached only once the new backup is written, so a failed one costs no older backup.
    for (const fs::path& old : backups_beyond(folder, settings.backup_keep)) {
        fs::remove_all(old, ec);
        if (ec) log_event("daily backup: %s: %s", old.c_str(), ec.message().c_str());
    }
}

}  // namespace board::server

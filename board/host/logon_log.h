// Every logon's time, in the board's own database, for the figures of the
// status page: kept a week and a day, older ones removed as new ones come.
// A logon is recorded inside a board call, in its transaction; a storage
// failure throws and so fails the call. The status page reads them through
// a connection of its own, on whichever thread serves the page.
#pragma once

#include <ctime>
#include <filesystem>
#include <vector>

namespace board::records {
class Store;
}

namespace board {

inline constexpr std::time_t LOGONS_KEPT_SECONDS = 8 * 86400;

void record_logon(records::Store& store, std::time_t at);
// Logons per hour for `hours` hours from `from` on (a whole hour), oldest
// first, as committed in board.db of `data_dir`: read through a read-only
// connection of its own (WAL lets it read beside the board's writer), so it
// touches nothing of the board's and may run on any thread. All 0 before
// the first logon. Throws records::Error when board.db cannot be read.
std::vector<int> logons_per_hour(const std::filesystem::path& data_dir, std::time_t from,
                                 int hours);

}  // namespace board

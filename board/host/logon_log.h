// Every logon's time, in the board's own database, for the figures of the
// status page: kept a week and a day, older ones removed as new ones come.
// Each runs inside a board call, in its transaction; a storage failure throws
// and so fails the call.
#pragma once

#include <ctime>
#include <vector>

namespace board::records {
class Store;
}

namespace board {

inline constexpr std::time_t LOGONS_KEPT_SECONDS = 8 * 86400;

void record_logon(records::Store& store, std::time_t at);
// Logons per hour for `hours` hours from `from` on (a whole hour), oldest first.
std::vector<int> logons_per_hour(records::Store& store, std::time_t from, int hours);

}  // namespace board

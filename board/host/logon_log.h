// Every logon's time, in the board's own database, for the figures of the
// status page: kept a week and a day, older ones removed as new ones come.
// A logon is recorded inside a board call, in its transaction; a storage
// failure throws and so fails the call. The status page reads them from the
// snapshot the board keeps of them (host/logon_hours.h).
#pragma once

#include <ctime>

namespace board::records {
class Store;
}

namespace board {

inline constexpr std::time_t LOGONS_KEPT_SECONDS = 8 * 86400;

void record_logon(records::Store& store, std::time_t at);

}  // namespace board

// When the daily cleanup runs: once a day at its hour, local time, on the
// board's clock. A start after a missed hour runs it at once; a board's very
// first start counts as that day's run, so nothing is missed before it.
#pragma once

#include <cstdint>
#include <ctime>

namespace board::server {

// What every caller logged on is told within those five minutes.
inline constexpr const char* CLEANUP_WARNING = "The daily cleanup starts in five minutes.";

// Days since 1970 in local time.
int64_t local_day(std::time_t t);
// The cleanup of the day of `now` is due: its hour has come and it has not
// run that day (last_day is the day of the last scheduled run).
bool cleanup_due(std::time_t now, int64_t last_day, int hour, int minute);
// Within the five minutes before today's cleanup.
bool warning_due(std::time_t now, int hour, int minute);
// The first moment after `now` at which either answer above may change: the
// start of today's warning, today's cleanup hour, or the next local midnight.
std::time_t next_daily_check(std::time_t now, int hour, int minute);

}  // namespace board::server

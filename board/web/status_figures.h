// The figures of the status page: the raffle and the lines and the callers on
// line and the logons of the last seven days by the hour as the board's
// thread last published them, and the time of the next daily cleanup.
// Nothing of it waits for the board's thread.
#pragma once

#include "host/logon_hours.h"
#include "lines/status_snapshot.h"
#include "web/raffle_figures.h"
#include "web/web_settings.h"

#include <ctime>
#include <string>
#include <vector>

namespace board::web {

inline constexpr int CHART_HOURS = 7 * 24;

struct StatusFigures {
    std::string name;
    int lines = 0;
    int lines_in_use = 0;
    int callers = 0;                    // logged on
    std::vector<std::string> user_ids;  // only when board.toml allows
    std::time_t hours_from = 0;         // the start of the first hour of the chart
    std::vector<int> logons_per_hour;   // CHART_HOURS of them, oldest first
    std::time_t next_cleanup = 0;
    RaffleFigures raffle;
};

// At `now` (the board's wall time).
StatusFigures status_figures(const lines::StatusSnapshot& lines, const RaffleSnapshot& raffle,
                             const HourlyLogons& logons, const WebSettings& settings,
                             std::time_t now);

// The first moment after `now` at the cleanup's hour and minute, local time.
std::time_t next_cleanup_time(std::time_t now, int hour, int minute);

}  // namespace board::web

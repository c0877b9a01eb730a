// The figures of the status page, from the board's own data: its lines, the
// callers on line, the logons of the last seven days by the hour and the
// time of the next daily cleanup.
#pragma once

#include "config/board_config.h"

#include <ctime>
#include <string>
#include <vector>

namespace board {
class Board;
}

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
};

// `lines_in_use`: lines held by a caller of any front end, logged on or not.
StatusFigures status_figures(Board& board, const config::Settings& settings, int lines_in_use);

// The first moment after `now` at the cleanup's hour and minute, local time.
std::time_t next_cleanup_time(std::time_t now, int hour, int minute);

}  // namespace board::web

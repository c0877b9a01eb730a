#include "web/status_figures.h"

#include "accounts/account_layout.h"
#include "host/board.h"
#include "host/logon_log.h"

namespace board::web {

std::time_t next_cleanup_time(std::time_t now, int hour, int minute) {
    std::tm tm{};
    localtime_r(&now, &tm);
    for (int day = 0; day < 3; ++day) {
        std::tm at = tm;
        at.tm_mday += day;
        at.tm_hour = hour;
        at.tm_min = minute;
        at.tm_sec = 0;
        at.tm_isdst = -1;  // the local rules of that day decide
        const std::time_t t = std::mktime(&at);
        if (t > now) return t;
    }
    return now + 86400;
}

StatusFigures status_figures(Board& board, const config::Settings& settings, int lines_in_use) {
    StatusFigures f;
    f.name = settings.web_name;
    f.lines = board.channels().lines();
    f.lines_in_use = lines_in_use;
    for (int ch = 0; ch < f.lines; ++ch) {
        const auto& c = board.channels().at(ch);
        if (!c.logged_on) continue;
        ++f.callers;
        if (settings.web_user_ids) f.user_ids.push_back(accounts::user_id(c.account));
    }
    const std::time_t now = board.clock().wall_now();
    // The current hour is the last bar; the chart ends at its end.
    f.hours_from = (now / 3600 - (CHART_HOURS - 1)) * 3600;
    board.transaction(
        [&] { f.logons_per_hour = logons_per_hour(board.store(), f.hours_from, CHART_HOURS); });
    if (f.logons_per_hour.empty()) f.logons_per_hour.assign(CHART_HOURS, 0);
    f.next_cleanup = next_cleanup_time(now, settings.cleanup_hour, settings.cleanup_minute);
    return f;
}

}  // namespace board::web

/*
 * Gathers the status page's figures for one given moment, so that the chart's hours, the cleanup
 * time and the raffle's date agree with each other.
 */
#include "web/status_figures.h"

#include "core/local_time.h"

namespace board::web {

std::time_t next_cleanup_time(std::time_t now, int hour, int minute) {
    std::tm tm{};
    localtime_r(&now, &tm);
    for (int day = 0; day < 3; ++day) {
        std::tm at = tm;
        // The day may run past the month's end, such as 32 January; mktime normalises it to 1
        // February.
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

StatusFigures status_figures(const lines::StatusSnapshot& lines, const RaffleSnapshot& raffle,
                             const WebSettings& settings, std::time_t now, LogonCounts& logons) {
    StatusFigures f;
    f.name = settings.name;
    f.lines = lines.lines;
    f.lines_in_use = lines.lines_in_use;
    f.callers = static_cast<int>(lines.user_ids.size());
    // The count above is filled in regardless; the names stay empty unless the setting allows
    // them.
    if (settings.user_ids) f.user_ids = lines.user_ids;
    // The current hour is the last bar; the chart ends at its end.
    f.hours_from = (now / 3600 - (CHART_HOURS - 1)) * 3600;
    f.logons_per_hour = logons.per_hour(f.hours_from, CHART_HOURS);
    f.next_cleanup = next_cleanup_time(now, settings.cleanup_hour, settings.cleanup_minute);
    f.raffle = raffle_figures(raffle, settings.user_ids, local_time_text(now, "%Y-%m-%d"));
    return f;
}

}  // namespace board::web

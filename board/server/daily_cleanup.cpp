/*
 * Works out from the local calendar when the daily cleanup and its warning fall due, with no state
 * of its own: the caller keeps the day of the last run.
 */
#include "server/daily_cleanup.h"

#include "core/calendar_day.h"

#include <initializer_list>

namespace board::server {

static std::time_t due_time(std::time_t now, int hour, int minute) {
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    // Lets mktime decide on summer time for that hour; the flag of `now` could be an hour off on a
    // change day.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

int64_t local_day(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

bool cleanup_due(std::time_t now, int64_t last_day, int hour, int minute) {
    return local_day(now) > last_day && now >= due_time(now, hour, minute);
}

bool warning_due(std::time_t now, int hour, int minute) {
    const std::time_t due = due_time(now, hour, minute);
    return now < due && now >= due - 5 * 60;
}

std::time_t next_daily_check(std::time_t now, int hour, int minute) {
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_mday += 1;
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    std::time_t next = std::mktime(&tm);
    const std::time_t due = due_time(now, hour, minute);
    // For 05:00: at 03:00 the answer is 04:55, at 04:55 it is 05:00, and from 05:00 on midnight.
    for (std::time_t t : {due - 5 * 60, due})
        if (t > now && t < next) next = t;
    // A clock change that mktime cannot place: look again in a minute.
    return next > now ? next : now + 60;
}

}  // namespace board::server

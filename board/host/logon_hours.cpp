#include "host/logon_hours.h"

#include "host/logon_log.h"
#include "records/statement.h"
#include "records/store.h"

#include <algorithm>
#include <map>

namespace board {

namespace {
std::int64_t hour_of(std::time_t t) {
    const auto s = static_cast<std::int64_t>(t);
    return s >= 0 ? s / 3600 : (s - 3599) / 3600;
}
}  // namespace

std::vector<int> HourlyLogons::per_hour(std::time_t from, int count) const {
    std::vector<int> out(static_cast<std::size_t>(std::max(count, 0)), 0);
    const std::int64_t first = hour_of(from);
    auto it = std::lower_bound(hours.begin(), hours.end(), std::pair<std::int64_t, int>{first, 0});
    for (; it != hours.end() && it->first < first + count; ++it)
        out[static_cast<std::size_t>(it->first - first)] = it->second;
    return out;
}

void LogonHours::open(records::Store& store) {
    using records::detail::Statement;
    sqlite3* db = store.connection();
    HourlyLogons read;
    Statement table(db,
                    "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'logons'");
    if (table.step()) {
        // The logons table holds the last LOGONS_KEPT_SECONDS; the hour of a
        // logon is counted in SQL once, here, and never again per page.
        Statement select(db, "SELECT CASE WHEN at >= 0 THEN at / 3600 ELSE (at - 3599) / 3600 END "
                             "AS hour, COUNT(*) FROM main.logons GROUP BY hour ORDER BY hour");
        while (select.step())
            read.hours.emplace_back(select.int64(0), static_cast<int>(select.int64(1)));
    }
    counts_ = std::move(read);
    added_.clear();
    unflushed_ = {};
    published_.publish(std::make_shared<const HourlyLogons>(counts_));
}

void LogonHours::after_commit(std::uint64_t flush) {
    if (added_.empty()) return;
    std::map<std::int64_t, int> hours(counts_.hours.begin(), counts_.hours.end());
    std::time_t newest = added_.front();
    for (const std::time_t at : added_) {
        ++hours[hour_of(at)];
        newest = std::max(newest, at);
    }
    added_.clear();
    // As record_logon() prunes the table: what is older than the logons kept
    // goes, so the counts stay a week and a day long.
    hours.erase(hours.begin(), hours.lower_bound(hour_of(newest - LOGONS_KEPT_SECONDS)));
    counts_.hours.assign(hours.begin(), hours.end());
    unflushed_.hold(flush, std::make_shared<const HourlyLogons>(counts_));
}

}  // namespace board

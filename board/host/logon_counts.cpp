/*
 * Counts logons per hour on a pool of read-only connections: per_hour() takes an idle one or opens
 * another, queries it and gives it back. The mutex guards the idle list alone, so threads count
 * side by side, each on its own connection. The destructor closes the idle ones only, so no count
 * may still be running then.
 */
#include "host/logon_counts.h"

#include "records/layout.h"
#include "records/statement.h"
#include "records/store.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>

namespace board {

LogonCounts::LogonCounts(std::filesystem::path data_dir)
    : file_(data_dir / records::detail::database_name) {}

LogonCounts::~LogonCounts() {
    for (sqlite3* db : idle_)
        sqlite3_close(db);
}

sqlite3* LogonCounts::take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            sqlite3* db = idle_.back();
            idle_.pop_back();
            return db;
        }
    }
    sqlite3* db = nullptr;
    // One thread at a time uses a connection: no SQLite mutexes.
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle. Its message has to be copied before the
        // handle is closed.
        const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw records::Error(file_.string() + ": " + why);
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void LogonCounts::give_back(sqlite3* db) {
    std::lock_guard lock(mutex_);
    idle_.push_back(db);
}

std::vector<int> LogonCounts::per_hour(std::time_t from, int hours) {
    std::vector<int> counts(static_cast<std::size_t>(hours), 0);
    // A connection that failed is closed, not kept.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(take(), sqlite3_close);
    {
        // This block ends the statements before the connection is given back or closed. Looking up
        // the table first keeps the counts at 0 when it does not exist yet.
        records::detail::Statement table(
            db.get(), "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'logons'");
        if (table.step()) {
            records::detail::Statement select(
                db.get(), "SELECT (at - ?1) / 3600, COUNT(*) FROM main.logons WHERE at >= ?1 AND "
                          "at < ?2 GROUP BY 1");
            select.bind(1, static_cast<std::int64_t>(from));
            select.bind(2, static_cast<std::int64_t>(from) + std::int64_t{hours} * 3600);
            while (select.step()) {
                // With from 7200, a logon at 10900 gives 3700 / 3600, hour 1. Hours without logons
                // return no row and keep their 0.
                const auto hour = select.int64(0);
                if (hour >= 0 && hour < hours)
                    counts[static_cast<std::size_t>(hour)] = static_cast<int>(select.int64(1));
            }
        }
    }
    // The statements are done: the read transaction has ended.
    give_back(db.release());
    return counts;
}

}  // namespace board

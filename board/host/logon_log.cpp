#include "host/logon_log.h"

#include "records/layout.h"
#include "records/statement.h"
#include "records/store.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>

namespace board {

namespace {
void make_table(sqlite3* db) {
    records::detail::exec(db, "CREATE TABLE IF NOT EXISTS main.logons(at INTEGER NOT NULL)");
    records::detail::exec(db, "CREATE INDEX IF NOT EXISTS main.logons_at ON logons(at)");
}
}  // namespace

void record_logon(records::Store& store, std::time_t at) {
    store.ensure_transaction();
    sqlite3* db = store.connection();
    make_table(db);
    records::detail::Statement insert(db, "INSERT INTO main.logons(at) VALUES(?1)");
    insert.bind(1, static_cast<std::int64_t>(at));
    insert.step();
    records::detail::Statement prune(db, "DELETE FROM main.logons WHERE at < ?1");
    prune.bind(1, static_cast<std::int64_t>(at - LOGONS_KEPT_SECONDS));
    prune.step();
}

std::vector<int> logons_per_hour(const std::filesystem::path& data_dir, std::time_t from,
                                 int hours) {
    std::vector<int> counts(static_cast<std::size_t>(hours), 0);
    const std::filesystem::path file = data_dir / records::detail::database_name;
    sqlite3* db = nullptr;
    // One thread reads through it: no SQLite mutexes.
    const int opened =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
    if (opened != SQLITE_OK)
        throw records::Error(file.string() + ": " +
                             (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_busy_timeout(db, 5000);
    records::detail::Statement table(
        db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'logons'");
    if (!table.step()) return counts;  // no logon yet
    records::detail::Statement select(
        db, "SELECT (at - ?1) / 3600, COUNT(*) FROM main.logons WHERE at >= ?1 AND at < ?2 "
            "GROUP BY 1");
    select.bind(1, static_cast<std::int64_t>(from));
    select.bind(2, static_cast<std::int64_t>(from) + std::int64_t{hours} * 3600);
    while (select.step()) {
        const auto hour = select.int64(0);
        if (hour >= 0 && hour < hours)
            counts[static_cast<std::size_t>(hour)] = static_cast<int>(select.int64(1));
    }
    return counts;
}

}  // namespace board

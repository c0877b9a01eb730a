/*
 * Stores one logon time and drops those that have aged out, both inside the store's transaction,
 * so a rollback undoes them together.
 */
#include "host/logon_log.h"

#include "records/statement.h"
#include "records/store.h"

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
    // The cutoff counts back from this logon, not from the clock; a row exactly
    // LOGONS_KEPT_SECONDS old stays.
    prune.bind(1, static_cast<std::int64_t>(at - LOGONS_KEPT_SECONDS));
    prune.step();
}

}  // namespace board

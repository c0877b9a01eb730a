/*
 * Keeps one row per user in an SQLite table, saying whether that user wants UTF-8. Reading,
 * replacing and deleting follow the same order: make sure a transaction is open, create the table
 * if it does not exist, then run one statement with the user-id bound as a parameter. Because the
 * table is made on demand, no function depends on another having run first.
 */
#include "host/user_charset.h"

#include "records/statement.h"
#include "records/store.h"

namespace board {

namespace {
// User-ids are one user whatever their case, as at the User-ID prompt.
void make_table(sqlite3* db) {
    records::detail::exec(db, "CREATE TABLE IF NOT EXISTS main.user_charset("
                              "user_id TEXT PRIMARY KEY COLLATE NOCASE, "
                              "utf8 INTEGER NOT NULL)");
}
}  // namespace

std::optional<bool> remembered_utf8(records::Store& store, const std::string& user_id) {
    store.ensure_transaction();
    sqlite3* db = store.connection();
    make_table(db);
    records::detail::Statement select(db, "SELECT utf8 FROM main.user_charset WHERE user_id = ?1");
    select.bind_text(1, user_id);
    if (!select.step()) return std::nullopt;
    return select.int64(0) != 0;
}

void remember_utf8(records::Store& store, const std::string& user_id, bool utf8) {
    store.ensure_transaction();
    sqlite3* db = store.connection();
    make_table(db);
    // The replacement relies on the NOCASE primary key: saving "Sysop" after "SYSOP" removes the
    // old row, so one remains.
    records::detail::Statement upsert(
        db, "INSERT OR REPLACE INTO main.user_charset(user_id, utf8) VALUES(?1, ?2)");
    upsert.bind_text(1, user_id);
    upsert.bind(2, static_cast<std::int64_t>(utf8 ? 1 : 0));
    upsert.step();
}

void forget_charset(records::Store& store, const std::string& user_id) {
    store.ensure_transaction();
    sqlite3* db = store.connection();
    make_table(db);
    records::detail::Statement remove(db, "DELETE FROM main.user_charset WHERE user_id = ?1");
    remove.bind_text(1, user_id);
    remove.step();
}

}  // namespace board

/*
 * Replays the database work of a draw on one SQLite connection, held from constructor to
 * destructor. The constructor creates an empty table with its index, fill loads it in one
 * transaction, and draw reads it and then empties it down to the Counter row, so a fill has to
 * come before each draw. Reading goes by id, so the order of insertion decides which row counts as
 * which entry.
 */
#include "bare_parts.h"

#include <sqlite3.h>
#include <stdexcept>

namespace bench {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

const std::string table = "\"rec:QUENDPLY.DAT\"";

// Steps `rows` records from the start in physical order (all when negative),
// reading each one's bytes; the bytes of the last one read.
std::string walk(sqlite3* db, int64_t rows) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT data FROM " + table + " ORDER BY id";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(db, sql);
    std::string last;
    for (int64_t i = 0; (rows < 0 || i < rows) && sqlite3_step(st) == SQLITE_ROW; ++i) {
        // The blob pointer lasts only until the next step, so the bytes are copied on each pass.
        const void* blob = sqlite3_column_blob(st, 0);
        const int n = sqlite3_column_bytes(st, 0);
        last.assign(static_cast<const char*>(blob), static_cast<std::size_t>(n));
    }
    sqlite3_finalize(st);
    return last;
}

}  // namespace

BarePlayerTable::BarePlayerTable(const std::filesystem::path& dir) {
    const auto path = dir / "bare-board.db";
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the destructor does not
        // run for a constructor that throws, so the handle is closed here.
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path.string());
    }
    exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA secure_delete = FAST;"
              "CREATE TABLE " +
                  table +
                  "(id INTEGER PRIMARY KEY AUTOINCREMENT, k BLOB, data BLOB NOT NULL);"
                  "CREATE INDEX \"rec:QUENDPLY.DAT:k\" ON " +
                  table + "(k)");
}

BarePlayerTable::~BarePlayerTable() {
    sqlite3_close(db_);
}

void BarePlayerTable::fill(int64_t n, const std::function<std::string(int64_t)>& id) {
    exec(db_, "BEGIN; DELETE FROM " + table + "; INSERT INTO " + table +
                  "(k, data) VALUES(CAST('COUNTER' AS BLOB), CAST('Counter' AS BLOB))");
    sqlite3_stmt* insert = nullptr;
    const std::string sql = "INSERT INTO " + table + "(k, data) VALUES(upper(?1), ?1)";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) fail(db_, sql);
    for (int64_t i = 0; i < n; ++i) {
        const std::string bytes = id(i);
        sqlite3_bind_blob(insert, 1, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) fail(db_, sql);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The checkpoint has to follow COMMIT, as it cannot run inside a transaction. It empties the
    // WAL, so that the next draw does not start with the fill's pages in it.
    exec(db_, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
}

std::string BarePlayerTable::draw(int64_t winner) {
    exec(db_, "BEGIN");
    walk(db_, -1);
    // Winner 0 steps two rows, the Counter and then the first entry, and winner 4 steps six. A
    // winner past the end would yield the last record instead.
    std::string won = walk(db_, winner + 2);  // the Counter record comes first
    exec(db_, "DELETE FROM " + table + "; INSERT INTO " + table +
                  "(k, data) VALUES(CAST('COUNTER' AS BLOB), CAST('Counter' AS BLOB)); COMMIT");
    return won;
}

}  // namespace bench

#include "host/board_state.h"

#include "records/store.h"

#include <limits>
#include <sqlite3.h>

namespace board {

static bool ensure_table(sqlite3* db) {
    return sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS main.state(name TEXT PRIMARY KEY, "
                        "value INTEGER NOT NULL)",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<int64_t> read_state(const std::string& name) {
    sqlite3* db = records::connection();
    if (db == nullptr) return std::nullopt;
    records::ensure_transaction();
    if (!ensure_table(db)) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    std::optional<int64_t> out;
    if (sqlite3_prepare_v2(db, "SELECT value FROM main.state WHERE name = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return out;
}

void write_state(const std::string& name, int64_t value) {
    sqlite3* db = records::connection();
    if (db == nullptr) return;
    records::ensure_transaction();
    if (!ensure_table(db)) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO main.state(name, value) VALUES(?, ?)", -1,
                           &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, value);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

int32_t count_system_logon() {
    int64_t n = read_state("logons").value_or(0);
    if (n < std::numeric_limits<int32_t>::max()) ++n;
    write_state("logons", n);
    return static_cast<int32_t>(n);
}

}  // namespace board

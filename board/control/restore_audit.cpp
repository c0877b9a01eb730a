/*
 * Carries audit entries from the database being replaced into the restored one. It opens the
 * restored database, attaches the other to it, and copies over the first entry without an exact
 * match and those after it. The copying is one transaction, rolled back on failure.
 */
#include "control/restore_audit.h"

#include <sqlite3.h>

namespace board::control {

namespace {

// Quotes text for SQL by doubling each single quote: a'b becomes 'a''b'.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

}  // namespace

// With entries 1 to 5 in the backup and 1 to 8 on the replaced board, 6 is the first unmatched,
// and 6 to 8 are appended in order under new ids. When all match, min gives NULL and no row is
// chosen. Without a replaced database there is nothing to keep, which counts as success.
Status keep_audit_entries(const std::filesystem::path& restored,
                          const std::filesystem::path& replaced) {
    std::error_code ec;
    if (!std::filesystem::exists(replaced, ec)) return {};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(restored.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails; its message is copied before the
        // handle is closed.
        const std::string why = db ? sqlite3_errmsg(db) : "cannot be opened";
        sqlite3_close(db);
        return failure(restored.filename().string() + ": " + why);
    }
    // The backup is a copy of the trail up to its taking: the entries of the
    // replaced board match it id for id until the first written since.
    const std::string sql =
        "BEGIN IMMEDIATE;"
        "CREATE TEMP TABLE since AS SELECT time, summary, detail FROM replaced.audit "
        "WHERE id >= (SELECT min(r.id) FROM replaced.audit r LEFT JOIN main.audit b "
        "ON b.id = r.id AND b.time = r.time AND b.summary = r.summary AND b.detail = r.detail "
        "WHERE b.id IS NULL) ORDER BY id;"
        "INSERT INTO main.audit(time, summary, detail) SELECT time, summary, detail FROM since "
        "ORDER BY rowid;"
        "COMMIT;";
    char* why = nullptr;
    bool has_trail = false;
    const std::string attach = "ATTACH DATABASE " + literal(replaced.string()) + " AS replaced";
    int rc = sqlite3_exec(db, attach.c_str(), nullptr, nullptr, &why);
    if (rc == SQLITE_OK) {
        // The copying names replaced.audit and would fail without that table, so its presence is
        // asked first.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT 1 FROM replaced.sqlite_schema WHERE type = 'table' "
                               "AND name = 'audit'",
                               -1, &st, nullptr) == SQLITE_OK)
            has_trail = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    if (rc == SQLITE_OK && has_trail) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &why);
    // Copied before the free and the rollback, either of which could take the message away.
    const std::string text = why != nullptr ? why : (rc == SQLITE_OK ? "" : sqlite3_errmsg(db));
    sqlite3_free(why);
    // sqlite3_exec stops at the failing statement, so the COMMIT may not have run and the
    // transaction may still be open.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) return failure(replaced.string() + ": its audit trail: " + text);
    return {};
}

}  // namespace board::control

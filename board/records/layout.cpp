/*
 * Turns record file names into quoted SQL names and keeps the catalog of their record lengths.
 * catalog_length and create_record_table both use the table that ensure_catalog makes, so that has
 * to exist first. A new file's table, index and catalog row are separate statements, which is why
 * they need one transaction around them.
 */
#include "records/layout.h"

#include "records/statement.h"

#include <algorithm>

namespace board::records::detail {
namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

// Doubles each quote inside the name, so A"B becomes "A""B" and cannot end the identifier early.
// Table names cannot be bound as parameters, so they go into the SQL text this way.
std::string sql_identifier(std::string_view identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace

bool kept_as_own_file(std::string_view name) {
    return same_ignoring_case(name, "ZORFAPLY.VIR");
}

std::string record_table(std::string_view name) {
    return sql_identifier("rec:" + std::string(name));
}

void ensure_catalog(sqlite3* db) {
    exec(db, "CREATE TABLE IF NOT EXISTS record_files("
             "name TEXT PRIMARY KEY COLLATE NOCASE, record_length INTEGER NOT NULL)");
}

std::optional<int> catalog_length(sqlite3* db, std::string_view name) {
    Statement find(db, "SELECT name, record_length FROM record_files WHERE name = ?1");
    const std::string key(name);
    find.bind_text(1, key);
    if (!find.step()) return std::nullopt;
    const std::string stored_name = find.text(0);
    // The name column compares with NOCASE, so a look-up of bbsusr.dat finds a row stored as
    // BBSUSR.DAT; the exact comparison here turns that match into an Error.
    if (stored_name != name) {
        throw Error("differs only in case from the record file " + std::string(stored_name) +
                    ", which the board already keeps");
    }
    return static_cast<int>(find.int64(1));
}

void create_record_table(sqlite3* db, std::string_view name, int record_length) {
    const std::string table = record_table(name);
    const std::string index = sql_identifier("rec:" + std::string(name) + ":k");
    // AUTOINCREMENT never hands out a deleted record's id again, so ordering by id keeps later
    // inserts last. The index on k is not unique, so the table itself does not refuse a repeated
    // key.
    exec(db, "CREATE TABLE " + table +
                 "(id INTEGER PRIMARY KEY AUTOINCREMENT, k BLOB, data BLOB NOT NULL)");
    exec(db, "CREATE INDEX " + index + " ON " + table + "(k)");
    Statement add(db, "INSERT INTO record_files(name, record_length) VALUES(?1, ?2)");
    const std::string key(name);
    add.bind_text(1, key);
    add.bind(2, static_cast<std::int64_t>(record_length));
    add.step();
}

}  // namespace board::records::detail

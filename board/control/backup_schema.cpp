/*
 * Compares the schema SQLite has stored in a database with the one the board would create, object
 * by object and as exact text. Each check reads all rows of sqlite_schema, builds a map of the
 * expected objects by name, and hands both to one comparison. For the board's database the map
 * depends partly on the data, since each name in record_files adds a table and an index. Problems
 * are appended to the caller's list, and a check goes on after the first so that one run reports
 * them together.
 */
#include "control/backup_schema.h"

#include <map>
#include <set>

namespace board::control {

namespace {

// One row of sqlite_schema. The same type describes the expected objects, so found and expected
// can be compared field by field.
struct SchemaObject {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;  // empty for SQLite's own indexes of a key
};

// The file's schema into `out`; false, with the reason in `problems`, when it
// cannot be read.
bool read_schema(sqlite3* db, const std::string& label, std::vector<SchemaObject>& out,
                 std::vector<std::string>& problems) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &st,
                           nullptr) != SQLITE_OK) {
        problems.push_back(label + ": " + sqlite3_errmsg(db));
        return false;
    }
    // SQL NULL becomes an empty string, because building a std::string from a null pointer is
    // undefined. The sql column is NULL for indexes SQLite makes itself.
    const auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(st, column);
        return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.push_back({text(0), text(1), text(2), text(3)});
    // The loop also ends on an error such as a damaged page, and only SQLITE_DONE means that every
    // row was seen. The message is fetched before the statement is finalized, while it still
    // belongs to this step.
    const bool read = rc == SQLITE_DONE;
    if (!read) problems.push_back(label + ": " + sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return read;
}

// The spacing and wording matter, since the text is compared as a plain string with what SQLite
// stored. `table` goes in as given, so a name that needs quotes must arrive quoted.
std::string record_table_sql(const std::string& table) {
    return "CREATE TABLE " + table +
           "(id INTEGER PRIMARY KEY AUTOINCREMENT, k BLOB, data BLOB NOT NULL)";
}

// Compares `found` with the objects the board makes (`made`, by name) and the
// tables it must hold; SQLite's own indexes of a key are allowed on the
// tables in `keyed`.
void compare(const std::vector<SchemaObject>& found,
             const std::map<std::string, SchemaObject>& made, const std::set<std::string>& keyed,
             const std::vector<std::string>& required, const std::string& label,
             std::vector<std::string>& problems) {
    // Names met in the file, whatever their type; used at the end to find required tables that are
    // absent.
    std::set<std::string> seen;
    for (const SchemaObject& o : found) {
        seen.insert(o.name);
        // SQLite names the index behind a key sqlite_autoindex_TABLE_N and stores no SQL for it,
        // so it can't be matched by text. Such an index on a table outside `keyed` falls through
        // and is reported as unknown.
        if (o.type == "index" && o.sql.empty() && o.name.rfind("sqlite_autoindex_", 0) == 0 &&
            keyed.count(o.table) != 0)
            continue;
        const auto at = made.find(o.name);
        // Triggers and views end up here, as the map holds only tables and indexes; one that
        // borrows an expected name fails the type test below instead.
        if (at == made.end()) {
            problems.push_back(label + ": a " + o.type + " the board does not make: " + o.name);
        } else if (at->second.type != o.type || at->second.table != o.table ||
                   at->second.sql != o.sql) {
            problems.push_back(label + ": " + o.type + " " + o.name +
                               " differs from the one the board makes");
        }
    }
    // Expected objects that are not in `required` may be missing without a problem being reported.
    for (const std::string& name : required)
        if (seen.count(name) == 0)
            problems.push_back(label + ": not a board's database: no table " + name);
}

// Looks for the table in the schema already read before querying it. Without it the list is empty,
// and compare reports the absence, since record_files is a required table.
std::vector<std::string> record_files_of(sqlite3* db, const std::vector<SchemaObject>& found) {
    std::vector<std::string> names;
    bool listed = false;
    for (const SchemaObject& o : found)
        listed = listed || (o.type == "table" && o.name == "record_files");
    if (!listed) return names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM record_files", -1, &st, nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* t = sqlite3_column_text(st, 0))
            names.emplace_back(reinterpret_cast<const char*>(t));
    sqlite3_finalize(st);
    return names;
}

}  // namespace

void check_board_schema(sqlite3* db, const std::string& label, std::vector<std::string>& problems) {
    std::vector<SchemaObject> found;
    if (!read_schema(db, label, found, problems)) return;
    // The board's own tables, as records/, audit/, host/ and accounts/ make them.
    std::map<std::string, SchemaObject> made;
    // Uses the name as key, name and table alike, and joins the SQL in the form SQLite stores:
    // "logons" with its column gives CREATE TABLE logons(at INTEGER NOT NULL).
    const auto table = [&](const std::string& name, const std::string& columns) {
        made[name] = {"table", name, name, "CREATE TABLE " + name + "(" + columns + ")"};
    };
    table("record_files", "name TEXT PRIMARY KEY COLLATE NOCASE, record_length INTEGER NOT NULL");
    table("audit", "id INTEGER PRIMARY KEY, time INTEGER NOT NULL, summary TEXT NOT NULL, detail "
                   "TEXT NOT NULL");
    table("state", "name TEXT PRIMARY KEY, value INTEGER NOT NULL");
    table("logons", "at INTEGER NOT NULL");
    table("user_charset", "user_id TEXT PRIMARY KEY COLLATE NOCASE, utf8 INTEGER NOT NULL");
    table("ssh_keys", "user_id TEXT NOT NULL COLLATE NOCASE, type TEXT NOT NULL, key TEXT NOT "
                      "NULL, PRIMARY KEY(user_id, type, key))");
    table("raffle_figures",
          "id INTEGER PRIMARY KEY, at INTEGER NOT NULL, jackpot INTEGER NOT NULL, entry_price "
          "INTEGER NOT NULL, unit INTEGER NOT NULL, entries INTEGER NOT NULL, days_to_draw INTEGER "
          "NOT NULL, prize TEXT NOT NULL, last_winner TEXT NOT NULL, amount_won INTEGER NOT NULL, "
          "prize_won TEXT NOT NULL");
    table("raffle_draws", "id INTEGER PRIMARY KEY, at INTEGER NOT NULL, entries INTEGER NOT NULL, "
                          "jackpot INTEGER NOT NULL, unit INTEGER NOT NULL, winner TEXT NOT NULL, "
                          "prize TEXT NOT NULL");
    table("raffle_days",
          "day TEXT PRIMARY KEY, jackpot INTEGER NOT NULL, entries_bought INTEGER NOT NULL");
    // SQLite creates this table itself for AUTOINCREMENT, which the record tables use; without the
    // entry it would be reported as foreign.
    table("sqlite_sequence", "name,seq");
    made["logons_at"] = {"index", "logons_at", "logons", "CREATE INDEX logons_at ON logons(at)"};
    // A record file named A is expected as table rec:A with index rec:A:k. The map holds the bare
    // names, as sqlite_schema does, while the SQL holds them quoted because of the colon.
    for (const std::string& file : record_files_of(db, found)) {
        const std::string name = "rec:" + file;
        made[name] = {"table", name, name, record_table_sql(quoted_identifier(name))};
        made[name + ":k"] = {"index", name + ":k", name,
                             "CREATE INDEX " + quoted_identifier(name + ":k") + " ON " +
                                 quoted_identifier(name) + "(k)"};
    }
    // These tables have a key other than a single INTEGER PRIMARY KEY, so SQLite backs it with an
    // index of its own. An INTEGER PRIMARY KEY is the rowid itself and gets none.
    const std::set<std::string> keyed = {"record_files", "state", "user_charset", "ssh_keys",
                                         "raffle_days"};
    compare(found, made, keyed, {"record_files", "audit"}, label, problems);
    // The comparison above catches a rec: table that record_files does not list; this loop catches
    // the reverse, a listed file whose table is absent.
    for (const std::string& file : record_files_of(db, found)) {
        bool there = false;
        for (const SchemaObject& o : found)
            there = there || (o.type == "table" && o.name == "rec:" + file);
        if (!there) problems.push_back(label + ": no table for the record file " + file);
    }
}

// The names are fixed here, with one table for the records and one for their length. No automatic
// index is allowed, as neither table has a key that would need one.
void check_record_file_schema(sqlite3* db, const std::string& label,
                              std::vector<std::string>& problems) {
    std::vector<SchemaObject> found;
    if (!read_schema(db, label, found, problems)) return;
    std::map<std::string, SchemaObject> made;
    made["meta"] = {"table", "meta", "meta", "CREATE TABLE meta(record_length INTEGER NOT NULL)"};
    made["rec"] = {"table", "rec", "rec", record_table_sql("rec")};
    made["rec_k"] = {"index", "rec_k", "rec", "CREATE INDEX rec_k ON rec(k)"};
    made["sqlite_sequence"] = {"table", "sqlite_sequence", "sqlite_sequence",
                               "CREATE TABLE sqlite_sequence(name,seq)"};
    compare(found, made, {}, {"meta", "rec"}, label, problems);
}

// Doubling an inner quote keeps it from ending the identifier early.
std::string quoted_identifier(const std::string& identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace board::control

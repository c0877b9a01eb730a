/*
 * Checks a backup folder and collects what is wrong as lines of text, going on after most failures
 * so that one run reports as much as it can. Databases come first, then the settings, then the
 * definition files with their module libraries and message sources. Every helper appends to the
 * same list of problems, and an empty list means that no check found anything. In a database the
 * later checks build on the earlier ones: schema and record lengths are looked at only once
 * SQLite's integrity check has come back without a complaint.
 */
#include "control/backup_check.h"

#include "config/board_config.h"
#include "control/backup_files.h"
#include "control/backup_schema.h"
#include "host/definition_file.h"
#include "host/module_library.h"
#include "messages/compiler.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace board::control {

namespace fs = std::filesystem;

namespace {

// Runs `sql`, handing each row's columns to `row`; false, with SQLite's
// reason in `why`, when it fails.
template <class Row> bool each_row(sqlite3* db, const std::string& sql, std::string& why, Row row) {
    // A failed prepare leaves this null, so the early return has nothing to finalize.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    // Copied before the finalize, since a later call on the connection may replace the message.
    // After a failure midway, `row` has already seen the earlier rows.
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// A query that fails counts as "no such table". `name` goes into the SQL unescaped, so it must
// hold no quote; the callers pass fixed names.
bool has_table(sqlite3* db, const std::string& name) {
    std::string why;
    bool found = false;
    each_row(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '" + name + "'", why,
             [&](sqlite3_stmt*) { found = true; });
    return found;
}

// Records of `table` longer than `length` bytes.
void check_lengths(sqlite3* db, const std::string& label, const std::string& table, int64_t length,
                   std::vector<std::string>& problems) {
    std::string why;
    int64_t longer = 0;
    // The limit itself is allowed: with a length of 128, a record of 128 passes and one of 129 is
    // counted. The table name is quoted because it may hold a colon, as in "rec:NAME".
    if (!each_row(db,
                  "SELECT count(*) FROM " + quoted_identifier(table) + " WHERE length(data) > " +
                      std::to_string(length),
                  why, [&](sqlite3_stmt* st) { longer = sqlite3_column_int64(st, 0); }))
        problems.push_back(label + ": " + why);
    else if (longer > 0)
        problems.push_back(label + ": " + std::to_string(longer) +
                           " records longer than the stored record length of " +
                           std::to_string(length));
}

void check_database(const fs::path& file, std::vector<std::string>& problems) {
    const std::string name = file.filename().string();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        problems.push_back(name + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened"));
        // A failed open can still leave a handle to release; closing null does nothing.
        sqlite3_close(db);
        return;
    }
    std::string why;
    std::vector<std::string> integrity;
    // SQLite opens files lazily, so one that is no database at all is usually noticed only here,
    // as an error in `why`. A sound database gives the single row "ok".
    if (!each_row(db, "PRAGMA integrity_check", why, [&](sqlite3_stmt* st) {
            const char* line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (line != nullptr && std::string(line) != "ok") integrity.push_back(line);
        }))
        integrity.push_back(why);
    for (const auto& line : integrity)
        problems.push_back(name + ": " + line);
    if (integrity.empty()) {
        if (name == BOARD_DATABASE)
            check_board_schema(db, name, problems);
        else
            check_record_file_schema(db, name, problems);
        // board.db lists its record files with their lengths; a file of its
        // own keeps its length in a table of one row.
        if (has_table(db, "record_files")) {
            std::vector<std::pair<std::string, int64_t>> files;
            each_row(
                db, "SELECT name, record_length FROM record_files", why, [&](sqlite3_stmt* st) {
                    files.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                       sqlite3_column_int64(st, 1));
                });
            // The names were gathered first, so the listing query is finished before the tables
            // are read.
            for (const auto& [record_file, length] : files)
                check_lengths(db, name + ": " + record_file, "rec:" + record_file, length,
                              problems);
        } else if (has_table(db, "meta")) {
            int64_t length = 0;
            each_row(db, "SELECT record_length FROM meta", why,
                     [&](sqlite3_stmt* st) { length = sqlite3_column_int64(st, 0); });
            check_lengths(db, name, "rec", length, problems);
        }
    }
    // sqlite3_close refuses while a statement is open; each_row finalizes its own before it
    // returns.
    sqlite3_close(db);
}

// A start reads each definition file, opens its library and compiles the
// texts it names; a missing source would be replaced by the installation's.
void check_definitions(const fs::path& folder, const fs::path& library_dir,
                       std::vector<std::string>& problems) {
    bool any = false;
    for (const fs::path& name : plain_files(folder)) {
        if (name.extension() != ".MDF") continue;
        // Set before the file is read, so that an unreadable definition is not also reported as
        // none found.
        any = true;
        auto def = read_definition_file(folder / name);
        if (!def) {
            problems.push_back(def.error());
            continue;
        }
        if (std::string why = module_library_problem(name, *def, library_dir); !why.empty())
            problems.push_back(why);
        const fs::path source = def->messages + ".msg";
        std::error_code ec;
        // symlink_status does not follow links, so a link to a source counts as missing.
        if (!fs::is_regular_file(fs::symlink_status(folder / source, ec))) {
            problems.push_back("no " + source.string() + " (named by " + name.string() + ")");
            continue;
        }
        // Tested before the text is read into memory. If the size cannot be had, file_size returns
        // the largest possible value, which ends up here too.
        if (fs::file_size(folder / source, ec) > messages::MAX_SOURCE_SIZE) {
            problems.push_back(source.string() + ": too large");
            continue;
        }
        std::ifstream in(folder / source, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Compiled only for the error it may give; the result is dropped.
        if (auto compiled = messages::compile_text(text.str(), source.string()); !compiled)
            problems.push_back(compiled.error());
    }
    if (!any) problems.push_back("no definition file (*.MDF)");
}

}  // namespace

std::vector<std::string> check_backup(const fs::path& folder, const fs::path& library_dir) {
    std::vector<std::string> problems;
    if (!fs::exists(folder / BOARD_DATABASE))
        problems.push_back("no board.db");
    else
        check_database(folder / BOARD_DATABASE, problems);
    for (const fs::path& db : other_databases(folder))
        check_database(folder / db, problems);
    if (!fs::exists(folder / "board.toml"))
        problems.push_back("no board.toml");
    else if (auto loaded = config::load(folder); !loaded)
        problems.push_back(loaded.error());
    check_definitions(folder, library_dir, problems);
    return problems;
}

}  // namespace board::control

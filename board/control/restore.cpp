/*
 * Puts a backup's files in place of those in a data directory, in an order that lets a bad backup
 * change nothing. The source is copied into a staging folder and checked there; only then are the
 * present files moved to a second folder and the checked ones moved in, and last the restored
 * board's audit trail is told. Both folders lie inside the data directory, so the moves are plain
 * renames. A move that fails halfway is not undone: the message names the folder that holds the
 * files. No server may be using the directory meanwhile.
 */
#include "control/restore.h"

#include "audit/audit.h"
#include "config/board_config.h"
#include "control/backup_files.h"
#include "core/local_time.h"
#include "records/store.h"

#include <sqlite3.h>

#include <ctime>

namespace board::control {

namespace fs = std::filesystem;

namespace {

// Makes any name usable as an SQL identifier by doubling the quotes inside it: rec:a"b becomes
// "rec:a""b". Record tables need it for the colon in their names.
std::string quoted(const std::string& identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Runs `sql`, handing each row's columns to `row`; false, with SQLite's
// reason in `why`, when it fails.
template <class Row> bool each_row(sqlite3* db, const std::string& sql, std::string& why, Row row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    int rc = SQLITE_ROW;
    // A failure can come after some rows were handed over, so what `row` gathered is complete only
    // when the result is true.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// The name goes into the SQL unescaped, so pass fixed names only, as check_database does. A
// failing query reads as "no such table".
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
    // Only longer records are a problem: with a length of 128, records of 100 and 128 bytes pass
    // and one of 129 is counted. A query that fails, for instance because the table is missing, is
    // reported as a problem too.
    if (!each_row(db,
                  "SELECT count(*) FROM " + quoted(table) + " WHERE length(data) > " +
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
        // SQLite may hand out a connection even when opening fails, and it has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return;
    }
    std::string why;
    std::vector<std::string> integrity;
    if (!each_row(db, "PRAGMA integrity_check", why, [&](sqlite3_stmt* st) {
            const char* line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // A sound database answers with the single row "ok"; any other row describes damage
            // and is kept as a problem.
            if (line != nullptr && std::string(line) != "ok") integrity.push_back(line);
        }))
        integrity.push_back(why);
    for (const auto& line : integrity)
        problems.push_back(name + ": " + line);
    // Lengths are looked at only in a database that passed, since queries on a damaged one could
    // fail for the same damage.
    if (integrity.empty()) {
        // board.db lists its record files with their lengths; a file of its
        // own keeps its length in a table of one row.
        if (has_table(db, "record_files")) {
            // The list is read to its end first, so its statement is finished before the length
            // queries run. The records of a file listed as NAME are in the table `rec:NAME`.
            std::vector<std::pair<std::string, int64_t>> files;
            each_row(
                db, "SELECT name, record_length FROM record_files", why, [&](sqlite3_stmt* st) {
                    files.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                       sqlite3_column_int64(st, 1));
                });
            for (const auto& [record_file, length] : files)
                check_lengths(db, name + ": " + record_file, "rec:" + record_file, length,
                              problems);
        } else if (has_table(db, "meta")) {
            // Stays 0 when `meta` has no row, and then every record that is not empty counts as
            // too long.
            int64_t length = 0;
            each_row(db, "SELECT record_length FROM meta", why,
                     [&](sqlite3_stmt* st) { length = sqlite3_column_int64(st, 0); });
            check_lengths(db, name, "rec", length, problems);
        }
    }
    sqlite3_close(db);
}

// A new folder in `dir` named `prefix`STAMP (with -2, -3... when taken).
Result<fs::path> new_folder(const fs::path& dir, const std::string& prefix) {
    const std::string base = prefix + file_stamp_now();
    // Tries the plain name, then -2 up to -99, and gives up after that. Should a name be taken
    // between the test and the making, make_new_folder refuses it and the restore stops.
    for (int n = 1; n < 100; ++n) {
        const fs::path p = dir / (n == 1 ? base : base + "-" + std::to_string(n));
        if (fs::exists(p)) continue;
        if (Status made = make_new_folder(p); !made) return failure(made.error());
        return p;
    }
    return failure(dir.string() + ": no free name for " + base);
}

// The files of a board directory that a restore replaces.
std::vector<fs::path> board_files(const fs::path& dir) {
    // The companions go along with their databases: SQLite could take an old -wal or -journal left
    // in place as belonging to the restored file. The names are relative and need not exist; the
    // caller tests each.
    std::vector<fs::path> out = with_companions(BOARD_DATABASE);
    for (const fs::path& db : other_databases(dir))
        for (const fs::path& f : with_companions(db))
            out.push_back(f);
    for (const fs::path& f : plain_files(dir))
        out.push_back(f);
    std::error_code ec;
    // Files ending in .mcv are moved away too, though a restore copies none in, so the restored
    // directory starts without them.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".mcv") out.push_back(e.path().filename());
    return out;
}

// The restore in the restored board's audit trail; a failure is said, the
// files stay restored.
std::string note_in_audit_trail(const fs::path& dir, const std::string& detail) {
    // Opens a store of its own on the restored files and closes it again. The entry has to be made
    // between begin_call and commit_call, and the trail is then told which way the commit went. An
    // empty text means success.
    try {
        records::Store store;
        store.open_database(dir);
        audit::Trail trail(store);
        if (Status opened = trail.open(dir); !opened) return opened.error();
        store.begin_call();
        trail.record_text("Restore", detail);
        Status committed = store.commit_call();
        if (committed)
            trail.after_commit();
        else
            trail.after_rollback();
        trail.close();
        store.close_database();
        return committed ? std::string() : committed.error();
    } catch (const records::Error& e) {
        return e.what();
    }
}

}  // namespace

// Gathers all it finds instead of stopping at the first problem; an empty list means the folder
// passed. The databases are opened for writing, which is one more reason to run it on copies.
std::vector<std::string> check_backup(const fs::path& folder) {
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
    return problems;
}

CommandResult restore_directory(const fs::path& data_dir, const fs::path& source) {
    if (!fs::is_directory(source)) return {1, "", source.string() + ": no such folder\n"};
    // The files are checked as copied here, so that what is put in place is
    // what was checked, and a source on another file system moves in whole.
    auto staged = new_folder(data_dir, "restoring-");
    if (!staged) return {1, "", staged.error() + "\n"};
    std::error_code ec;
    // The same list serves the copying and the later move into place, so nothing is moved in that
    // was not staged.
    std::vector<fs::path> names = {BOARD_DATABASE};
    for (const fs::path& db : other_databases(source))
        names.push_back(db);
    for (const fs::path& f : plain_files(source))
        names.push_back(f);
    std::vector<std::string> problems;
    for (const fs::path& name : names)
        if (fs::exists(source / name))
            if (Status copied = copy_private(source / name, *staged / name); !copied)
                problems.push_back(copied.error());
    // Skipped after a failed copy, whose incomplete folder would only add misleading problems.
    if (problems.empty()) problems = check_backup(*staged);
    if (!problems.empty()) {
        fs::remove_all(*staged, ec);
        std::string err = source.string() + ": refused, nothing was changed:\n";
        for (const auto& p : problems)
            err += "  " + p + "\n";
        return {1, "", err};
    }
    auto kept = new_folder(data_dir, "replaced-");
    if (!kept) {
        fs::remove_all(*staged, ec);
        return {1, "", kept.error() + "\n"};
    }
    // The first step that touches the board's own files; each return above leaves them as they
    // were.
    for (const fs::path& name : board_files(data_dir))
        if (fs::exists(data_dir / name)) {
            fs::rename(data_dir / name, *kept / name, ec);
            if (ec)
                return {1, "",
                        (data_dir / name).string() + ": " + ec.message() +
                            "; the files moved so far are in " + kept->string() + "\n"};
        }
    std::string out = "kept the replaced files in " + kept->string() + "\n";
    for (const fs::path& name : names) {
        if (!fs::exists(*staged / name)) continue;
        fs::rename(*staged / name, data_dir / name, ec);
        if (ec)
            return {1, out,
                    (data_dir / name).string() + ": " + ec.message() +
                        "; the checked files are in " + staged->string() + "\n"};
        out += "restored " + (data_dir / name).string() + "\n";
    }
    fs::remove_all(*staged, ec);
    const std::string why =
        note_in_audit_trail(data_dir, "restored from " + source.string() +
                                          "; the replaced files are in " + kept->string());
    // Still status 0, because the files are in place; only the missing audit entry is reported, on
    // standard error.
    if (!why.empty()) return {0, out, "the audit trail does not say so: " + why + "\n"};
    return {0, out, ""};
}

}  // namespace board::control

/*
 * Moves record files that are SQLite databases of their own into tables of the one database. The
 * old files are found and held open, those missing from the catalog are copied in a single
 * transaction, and then each is closed and moved aside. The order makes a restart harmless: after
 * a crash between commit and move, the next start finds the file in the catalog, skips its import
 * and only moves it.
 */
#include "records/upgrade.h"

#include "records/diagnostics.h"
#include "records/files.h"
#include "records/layout.h"
#include "records/statement.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace board::records::detail {
namespace {

constexpr const char* pre_upgrade = "pre-upgrade";

// A record file of the old layout, open on a connection of its own.
struct OldFile {
    std::string name;
    sqlite3* db = nullptr;
    int record_length = 0;
};

// Owns the old connections, so an import that throws still closes them. Entries closed earlier
// hold null, which sqlite3_close accepts.
class OldFiles {
  public:
    OldFiles() = default;
    ~OldFiles() {
        for (OldFile& f : files_)
            sqlite3_close(f.db);
    }
    OldFiles(const OldFiles&) = delete;
    OldFiles& operator=(const OldFiles&) = delete;
    std::vector<OldFile>& list() { return files_; }

  private:
    std::vector<OldFile> files_;
};

bool could_be_record_file(const std::string& name) {
    if (kept_as_own_file(name)) return false;
    try {
        check_file_name(name);
    } catch (const Error&) {
        return false;
    }
    return true;
}

// The record length of `db` when it is a record file of the old layout.
std::optional<int> old_record_length(sqlite3* db) {
    try {
        Statement meta(db, "SELECT record_length FROM meta");
        // Preparing is the test itself: it throws when a table or column is missing. Opening does
        // not read the file, so one that is no database also shows up here.
        Statement rec(db, "SELECT id, k, data FROM rec LIMIT 0");
        if (!meta.step()) return std::nullopt;
        const std::int64_t length = meta.int64(0);
        // Checked in 64 bits, before narrowing: 4294967297 would otherwise become a length of 1.
        if (length <= 0 || length > 65535) return std::nullopt;
        return static_cast<int>(length);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Every file of `dir` that is a record file of the old layout.
void find_old_files(const std::filesystem::path& dir, OldFiles& found) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || !could_be_record_file(name)) continue;
        sqlite3* db = nullptr;
        // Read-write, so a hot journal a crash left is rolled back first.
        if (sqlite3_open_v2(entry.path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still hand back a connection that has to be closed.
            sqlite3_close(db);
            continue;
        }
        const auto length = old_record_length(db);
        if (!length) {
            sqlite3_close(db);
            continue;
        }
        found.list().push_back(OldFile{name, db, *length});
    }
}

void copy_rows(sqlite3* db, const OldFile& old) {
    create_record_table(db, old.name, old.record_length);
    Statement insert(db,
                     "INSERT INTO " + record_table(old.name) + "(id, k, data) VALUES(?1, ?2, ?3)");
    // Ids are carried over unchanged because they give the physical order: records 3 and 7 stay 3
    // and 7.
    Statement rows(old.db, "SELECT id, k, data FROM rec ORDER BY id");
    while (rows.step()) {
        insert.bind(1, rows.int64(0));
        // blob() returns an empty span for NULL, which bind would turn into a zero-length key, so
        // a record without a key would gain one.
        if (rows.is_null(1)) {
            insert.bind_null(2);
        } else {
            insert.bind(2, rows.blob(1));
        }
        insert.bind(3, rows.blob(2));
        insert.step();
        // The bound bytes lie in the current row of `rows`, so they are let go before it steps.
        // SQLite also refuses new bindings until the reset.
        insert.reset();
    }
    // The ids go on from where the old file's went, deleted ones included.
    Statement seq(old.db, "SELECT seq FROM sqlite_sequence WHERE name = 'rec'");
    if (seq.step()) {
        // With copied rows ending at 7 and an old sequence of 9, max(7, 9) makes the next id 10,
        // so the ids of deleted records are not reused.
        Statement keep(db, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
        // A named string, since bind_text keeps only a pointer until the step.
        const std::string table = "rec:" + old.name;
        keep.bind_text(1, table);
        keep.bind(2, seq.int64(0));
        keep.step();
    }
}

void import_all(sqlite3* db, const std::vector<const OldFile*>& pending) {
    // Takes the write lock at the start rather than at the first insert.
    exec(db, "BEGIN IMMEDIATE");
    try {
        for (const OldFile* old : pending)
            copy_rows(db, *old);
        exec(db, "COMMIT");
    } catch (...) {
        // Some errors make SQLite roll back by itself, and a second ROLLBACK would then fail. Its
        // result is ignored so that the first error is the one reported.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// board.db as it was before the import, beside the old record files.
void keep_old_database(sqlite3* db, const std::filesystem::path& folder) {
    const auto copy = folder / database_name;
    std::error_code ec;
    // VACUUM INTO refuses a target that already has content, such as a copy from an earlier
    // attempt.
    std::filesystem::remove(copy, ec);
    // VACUUM cannot run inside a transaction, so this has to come before import_all.
    Statement vacuum(db, "VACUUM INTO ?1");
    const std::string path = copy.string();
    vacuum.bind_text(1, path);
    vacuum.step();
}

void move_aside(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    for (const std::string& file : {name, name + "-journal"}) {
        if (!std::filesystem::exists(dir / file, ec)) continue;
        // The import is already committed, so a failed move is only diagnosed; the next start
        // finds the file again and retries the move.
        std::filesystem::rename(dir / file, dir / pre_upgrade / file, ec);
        if (ec)
            diagnose(file + ": imported, but not moved to " + pre_upgrade + ": " + ec.message());
    }
}

}  // namespace

void upgrade_old_layout(sqlite3* db, const std::filesystem::path& dir) {
    OldFiles found;
    find_old_files(dir, found);
    if (found.list().empty()) return;
    std::vector<const OldFile*> pending;
    try {
        for (const OldFile& old : found.list()) {
            // These pointers stay valid because the list no longer grows.
            if (!catalog_length(db, old.name)) pending.push_back(&old);
        }
        const auto folder = dir / pre_upgrade;
        std::error_code ec;
        // Made before the import, so a folder that cannot be created stops the upgrade while the
        // database is still unchanged.
        std::filesystem::create_directories(folder, ec);
        if (ec) throw Error(folder.string() + ": " + ec.message());
        if (!pending.empty()) {
            keep_old_database(db, folder);
            import_all(db, pending);
        }
    } catch (const Error& error) {
        throw Error(std::string("importing the record files of the old layout: ") + error.what());
    }
    // Committed: from now on the tables are the record files.
    for (OldFile& old : found.list()) {
        // Closed before the rename, as SQLite must not have a database file moved while it is
        // open.
        sqlite3_close(old.db);
        old.db = nullptr;
        move_aside(dir, old.name);
    }
}

}  // namespace board::records::detail

// The upgrade from one SQLite file per record file: every record found in the
// one database afterwards, the old files kept aside, and a crash at any write
// of the import leaving a directory the next start upgrades in full.
#include "fixture.h"
#include "forked.h"
#include "records/fault_vfs.h"

#include <sqlite3.h>

namespace records_test {
namespace {

namespace fs = std::filesystem;
using testing_support::run_forked;
using testing_support::TempDir;

void run(sqlite3* db, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db);
}

// A record file as the board wrote it before: a database of its own.
void write_old_file(const fs::path& path, int length, const std::vector<Record>& records,
                    bool keyed) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    run(db, "PRAGMA journal_mode = TRUNCATE");
    run(db, "CREATE TABLE meta(record_length INTEGER NOT NULL);"
            "INSERT INTO meta VALUES(" +
                std::to_string(length) +
                ");"
                "CREATE TABLE rec(id INTEGER PRIMARY KEY AUTOINCREMENT, k BLOB, data BLOB NOT "
                "NULL);"
                "CREATE INDEX rec_k ON rec(k)");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "INSERT INTO rec(k, data) VALUES(?1, ?2)", -1, &insert, nullptr),
        SQLITE_OK);
    for (const Record& r : records) {
        std::string key = user_id_of(r);
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (keyed)
            sqlite3_bind_blob(insert, 1, key.data(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
        std::size_t stored = r.size();
        while (stored > 0 && r[stored - 1] == 0)
            --stored;
        sqlite3_bind_blob(insert, 2, r.data(), static_cast<int>(stored), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    // A deleted record: the ids go on after it.
    run(db, "INSERT INTO rec(k, data) VALUES(NULL, x'01'); DELETE FROM rec WHERE data = x'01'");
    sqlite3_close(db);
}

struct OldFile {
    const char* name;
    int length;
    bool keyed;
    std::vector<Record> records;
};

std::vector<OldFile> old_files() {
    std::vector<Record> players = {make_record(PLAYER_LENGTH, "Counter", "7")};
    for (int i = 0; i < 120; ++i)
        players.push_back(make_record(PLAYER_LENGTH, "player" + std::to_string(i % 40)));
    return {
        {"BBSUSR.DAT",
         ACCOUNT_LENGTH,
         true,
         {make_record(ACCOUNT_LENGTH, "Sysop", "x"), make_record(ACCOUNT_LENGTH, "Guest")}},
        {"QUENDPLY.DAT", PLAYER_LENGTH, true, players},
        {"QUENDDAT.DAT", SETTINGS_LENGTH, false, {make_record(SETTINGS_LENGTH, "settings")}},
        {"ZORFAPLY.VIR", PLAYER_LENGTH, true, {}},
    };
}

// A data directory of the old layout: the record files, and board.db with a
// table of the board's own.
void write_old_layout(const fs::path& dir) {
    for (const OldFile& f : old_files())
        write_old_file(dir / f.name, f.length, f.records, f.keyed);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "board.db").c_str(), &db), SQLITE_OK);
    run(db, "PRAGMA journal_mode = TRUNCATE;"
            "CREATE TABLE board_values(name TEXT PRIMARY KEY, value INTEGER);"
            "INSERT INTO board_values VALUES('logons', 41)");
    sqlite3_close(db);
}

std::int64_t logons(records::Store& store) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(store.connection(), "SELECT value FROM board_values", -1, &st, nullptr),
        SQLITE_OK);
    const std::int64_t value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
}

// How many record files the catalog of `database` lists, read past the store.
int imported_files(const fs::path& database) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM record_files", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Opens `dir` and expects every record of the old layout, once, and sound files.
void expect_upgraded(const fs::path& dir) {
    records::Store store;
    store.open_database(dir);
    std::vector<RecordFile> handles;
    for (const OldFile& f : old_files()) {
        EXPECT_EQ(store.dump_records(f.name), f.records) << f.name;
        handles.push_back(store.open_handle(f.name, f.length));
        const bool own_file = std::string_view(f.name) == "ZORFAPLY.VIR";
        EXPECT_EQ(fs::exists(dir / f.name), own_file) << f.name;
        EXPECT_EQ(fs::exists(dir / "pre-upgrade" / f.name), !own_file) << f.name;
    }
    EXPECT_EQ(logons(store), 41);
    EXPECT_EQ(store.integrity_check(), std::vector<std::string>{});
    // New records go on after the old ones, deleted ones included.
    const RecordFile settings = handles[2];
    store.begin_call();
    EXPECT_TRUE(store.insert(settings, make_record(SETTINGS_LENGTH, "more").data()));
    EXPECT_EQ(store.last_record_id(settings), 3);
    store.rollback_call();
    for (RecordFile h : handles)
        store.close_handle(h);
    store.close_database();
}

TEST(Upgrade, AnOldLayoutOpensWithEveryRecordAndKeepsTheOldFilesAside) {
    TempDir folder("upgrade");
    write_old_layout(folder.path());
    expect_upgraded(folder.path());
    // The copy of board.db as it was, beside the old record files.
    records::Store old_board;
    fs::create_directory(folder / "copy");
    fs::copy_file(folder / "pre-upgrade" / "board.db", folder / "copy" / "board.db");
    old_board.open_database(folder / "copy");
    EXPECT_EQ(logons(old_board), 41);
    old_board.close_database();
    // A second start imports nothing again.
    expect_upgraded(folder.path());
}

TEST(Upgrade, ACrashAtAnyWriteOfTheImportLeavesADirectoryTheNextStartUpgrades) {
    bool completed = false;
    std::uint64_t crashes = 0;
    // The children's standard error, kept out of the folders the test checks.
    TempDir child_log("upgrade-child");
    for (std::uint64_t n = 1; !completed && n < 400; ++n) {
        TempDir folder("upgrade");
        write_old_layout(folder.path());
        const int status = run_forked(
            [&] {
                records::fault_vfs::install();
                records::fault_vfs::arm(records::fault_vfs::Operation::Write, n,
                                        records::fault_vfs::Effect::Crash);
                records::Store store;
                store.open_database(folder.path());
            },
            child_log / "stderr");
        ASSERT_GE(status, 0) << n;
        completed = status < 128;
        if (completed) {
            EXPECT_EQ(status, 0) << "at write " << n << ": " << TempDir::read(child_log / "stderr");
        } else {
            ++crashes;
            // Each old file is in one place; none is moved before the import committed.
            bool moved = false;
            for (const OldFile& f : old_files()) {
                const bool here = fs::exists(folder / f.name);
                const bool aside = fs::exists(folder / "pre-upgrade" / f.name);
                EXPECT_NE(here, aside) << f.name << " after a crash at write " << n;
                moved = moved || aside;
            }
            if (moved) {
                EXPECT_EQ(imported_files(folder / "board.db"), 3) << n;
            }
        }
        expect_upgraded(folder.path());
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "after a crash at write " << n;
            break;
        }
    }
    EXPECT_TRUE(completed) << "the import never ran to its end";
    // The import itself writes: the sweep crashed inside it, not only before.
    EXPECT_GT(crashes, 3u);
}

}  // namespace
}  // namespace records_test

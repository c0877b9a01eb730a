// One transaction per host call: commit, rollback, a crash, a failed call.
#include "fixture.h"
#include "forked.h"

#include <sqlite3.h>
#include <unistd.h>

namespace records_test {
namespace {

using testing_support::run_forked;
using testing_support::TempDir;

// The page cache of the store's connection, in bytes.
std::int64_t cache_bytes(records::Store& store) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(store.connection(), "PRAGMA cache_size", -1, &st, nullptr);
    const std::int64_t size = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    constexpr std::int64_t page = 4096;
    return size < 0 ? -size * 1024 : size * page;  // negative: KiB
}

// A failed ASSERT returns from this helper only; the calling test goes on with the failure
// recorded.
void exec(records::Store& store, const char* sql) {
    ASSERT_EQ(sqlite3_exec(store.connection(), sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(store.connection());
}

// Uses EXPECT because a fatal gtest assertion needs a function returning void. The statement is
// finalized before returning, so that it holds no read open on the connection.
long long count_rows(records::Store& store, const char* table) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    EXPECT_EQ(sqlite3_prepare_v2(store.connection(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_step(st);
    const long long n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// Two files with a few committed records, and a board.db table.
class CallsTest : public RecordsTest {
  protected:
    // All of this runs outside a call, so it is already stored when the snapshots are taken. The
    // state table is made by hand because RecordsTest opens none of the board's own tables.
    void SetUp() override {
        RecordsTest::SetUp();
        exec(store, "CREATE TABLE main.state(name TEXT PRIMARY KEY, value INTEGER)");
        players = open("QUENDPLY.DAT", PLAYER_LENGTH);
        settings = open("QUENDDAT.DAT", SETTINGS_LENGTH);
        insert_ids(players, PLAYER_LENGTH, {"Counter", "alice", "bob"});
        insert_ids(settings, SETTINGS_LENGTH, {"settings"});
        players_before = store.dump_records("QUENDPLY.DAT");
        settings_before = store.dump_records("QUENDDAT.DAT");
    }

    // Writes to both files and to board.db, as one module routine might.
    void write_everything() {
        // Sized for the longer record: 3030 bytes also hold the 522 of a settings record read
        // below.
        Record buffer(PLAYER_LENGTH);
        select_file(players);
        ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "carol").data()), 1);
        // The insert has just made carol current. This look-up moves the position to alice, so
        // that the delete removes alice and not the new record.
        ASSERT_EQ(get_record_equal(buffer.data(), "alice", 0, GET_EQUAL), 1);
        ASSERT_EQ(delete_record(), 1);
        restore_file();
        select_file(settings);
        ASSERT_EQ(step_record(buffer.data(), STEP_FIRST), 1);
        ASSERT_EQ(update_record(make_record(SETTINGS_LENGTH, "changed").data()), 1);
        restore_file();
        // The INSERT below bypasses the record routines. Without an open transaction SQLite would
        // commit it at once, and a rollback could not undo it.
        store.ensure_transaction();
        exec(store, "INSERT INTO main.state VALUES('logons', 1)");
    }

    // Compares both files byte for byte with their snapshots, wants the state table empty again,
    // and expects the integrity check to list no problems.
    void expect_as_before() {
        EXPECT_EQ(store.dump_records("QUENDPLY.DAT"), players_before);
        EXPECT_EQ(store.dump_records("QUENDDAT.DAT"), settings_before);
        EXPECT_EQ(count_rows(store, "main.state"), 0);
        EXPECT_EQ(store.integrity_check(), std::vector<std::string>{});
    }

    RecordFile players = nullptr;
    RecordFile settings = nullptr;
    std::vector<Record> players_before;
    std::vector<Record> settings_before;
};

TEST_F(CallsTest, ACommittedCallIsOnDisk) {
    store.begin_call();
    write_everything();
    const board::Status committed = store.commit_call();
    ASSERT_TRUE(committed.ok()) << committed.error();

    // Reopening makes the checks read what was stored, not what the old connection still held.
    store.close_database();
    store.open_database(dir);
    std::vector<std::string> ids;
    for (const Record& r : store.dump_records("QUENDPLY.DAT"))
        ids.push_back(user_id_of(r));
    // Counter, alice, bob became Counter, bob, carol: alice was deleted and carol was added at the
    // end.
    EXPECT_EQ(ids, (std::vector<std::string>{"Counter", "bob", "carol"}));
    EXPECT_EQ(user_id_of(store.dump_records("QUENDDAT.DAT").at(0)), "changed");
    EXPECT_EQ(count_rows(store, "main.state"), 1);
}

TEST_F(CallsTest, ARolledBackCallLeavesNothing) {
    store.begin_call();
    write_everything();
    store.rollback_call();
    expect_as_before();
    // The handles still work, from where they stood.
    select_file(players);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), (std::vector<std::string>{"Counter", "alice", "bob"}));
    restore_file();
}

TEST_F(CallsTest, ACrashBeforeTheCommitLeavesTheFilesAsBefore) {
    store.close_database();
    const TempDir child_log("calls-child");
    const int status = run_forked(
        [&] {
            // Enough data to spill the page cache, so uncommitted pages reach
            // the file itself; then die without committing.
            store.open_database(dir);
            players = open_file("QUENDPLY.DAT", PLAYER_LENGTH);
            settings = open_file("QUENDDAT.DAT", SETTINGS_LENGTH);
            store.begin_call();
            write_everything();
            select_file(players);
            const Record big(PLAYER_LENGTH, 0x5a);
            for (std::int64_t i = 0; i < 2 * cache_bytes(store) / PLAYER_LENGTH; ++i) {
                if (insert_record(big.data()) != 1) _exit(2);
            }
            restore_file();
            if (testing::Test::HasFailure()) _exit(4);
        },
        child_log / "stderr");
    ASSERT_EQ(status, 0) << TempDir::read(child_log / "stderr");
    // The crash left a WAL behind: uncommitted pages reached the disk.
    ASSERT_GT(std::filesystem::file_size(dir / "board.db-wal"), 0u);

    store.open_database(dir);
    players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    settings = open("QUENDDAT.DAT", SETTINGS_LENGTH);
    expect_as_before();
}

TEST_F(CallsTest, AStorageFailureFailsTheWholeCall) {
    store.begin_call();
    select_file(players);
    // This write starts the transaction that the ROLLBACK below ends; with none open, that
    // statement would itself be an error.
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "carol").data()), 1);
    // The transaction ends under the store, as SQLite does after some I/O
    // errors; later writes must not slip through on their own.
    exec(store, "ROLLBACK");
    testing::internal::CaptureStderr();
    // With the transaction gone, SQLite could store this record by itself, so the 0 shows that the
    // store refuses it.
    EXPECT_EQ(insert_record(make_record(PLAYER_LENGTH, "dave").data()), 0);
    EXPECT_EQ(delete_record(), 0);
    testing::internal::GetCapturedStderr();
    restore_file();
    // The commit must report the failure with a text, and afterwards neither carol nor dave may be
    // in the file.
    const board::Status committed = store.commit_call();
    EXPECT_FALSE(committed.ok());
    EXPECT_FALSE(committed.error().empty());
    expect_as_before();
}

}  // namespace
}  // namespace records_test

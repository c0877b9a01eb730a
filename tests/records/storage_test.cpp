// How records are stored: trailing zeros trimmed, key 0 from the user-id.
#include "fixture.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace records_test {
namespace {

// The stored sizes of the records of `table`, in physical order, read
// straight from the database.
std::vector<int> stored_sizes(const std::filesystem::path& path, const char* table) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT length(data) FROM ") + table + " ORDER BY id";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::vector<int> sizes;
    while (sqlite3_step(st) == SQLITE_ROW)
        sizes.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sizes;
}

TEST_F(RecordsTest, RecordsAreStoredTrimmedAndReadAtFullLength) {
    struct Case {
        const char* what;
        Record record;
        int stored;
    };
    Record inner_zeros(SETTINGS_LENGTH, 0);
    inner_zeros[0] = 'a';
    inner_zeros[100] = 'b';
    Record last_byte(SETTINGS_LENGTH, 0);
    last_byte.back() = 1;
    const Case cases[] = {
        {"ends in zeros", make_record(SETTINGS_LENGTH, "abc"), 3},
        {"all zeros", Record(SETTINGS_LENGTH, 0), 0},
        {"zeros inside", inner_zeros, 101},
        {"last byte set", last_byte, SETTINGS_LENGTH},
        {"no zero at all", Record(SETTINGS_LENGTH, 0xff), SETTINGS_LENGTH},
    };
    RecordFile f = open("QUENDDAT.DAT", SETTINGS_LENGTH);
    select_file(f);
    for (const Case& c : cases)
        ASSERT_EQ(insert_record(c.record.data()), 1) << c.what;

    Record buffer(SETTINGS_LENGTH, 0x55);
    for (int i = 0; const Case& c : cases) {
        ASSERT_EQ(step_record(buffer.data(), i++ == 0 ? STEP_FIRST : STEP_NEXT), 1) << c.what;
        EXPECT_EQ(buffer, c.record) << c.what;
    }
    restore_file();

    const auto sizes = stored_sizes(dir / "board.db", "\"rec:QUENDDAT.DAT\"");
    ASSERT_EQ(sizes.size(), std::size(cases));
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], cases[i].stored) << cases[i].what;
}

TEST_F(RecordsTest, KeyZeroIsTheUserIdUpToItsTerminatorInAnyCase) {
    const std::string id30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    const std::string id35 = id30 + "45678";
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    select_file(f);
    // Bytes behind the terminator hold an older, longer user-id.
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "Alice", "OldLongerName").data()), 1);
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, id35).data()), 1);

    struct Lookup {
        std::string key;
        int found;
    };
    const Lookup lookups[] = {
        {"Alice", 1},
        {"aLICE", 1},
        {"AliceOldLongerName", 0},
        {"Alice OldLongerName", 0},
        {"OldLongerName", 0},
        {"Alic", 0},
        {"", 0},
        // The key field is 30 bytes wide; a longer text matches nothing.
        {id30, 1},
        {"abcdefghijklmnopqrstuvwxyz0123", 1},
        {id35, 0},
    };
    Record buffer(PLAYER_LENGTH);
    for (const Lookup& l : lookups) {
        EXPECT_EQ(key_exists(l.key.c_str(), 0, KEY_EXISTS_EQUAL), l.found) << l.key;
        EXPECT_EQ(get_record_equal(buffer.data(), l.key.c_str(), 0, GET_EQUAL), l.found) << l.key;
    }
    // The record comes back with the bytes behind the terminator.
    ASSERT_EQ(get_record_equal(buffer.data(), "ALICE", 0, GET_EQUAL), 1);
    EXPECT_EQ(buffer, make_record(PLAYER_LENGTH, "Alice", "OldLongerName"));
    restore_file();
}

}  // namespace
}  // namespace records_test

namespace records_test {
namespace {

// A server's store: a commit that leaves the WAL long gets it checkpointed by
// the store's own thread, and everything stays readable after the close.
TEST_F(RecordsTest, LongWalIsCheckpointedInTheBackground) {
    store.checkpoint_in_background();
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    constexpr int records = 2000;  // about 1,500 pages of 4 KiB: past the threshold
    store.begin_call();
    select_file(f);
    for (int i = 0; i < records; ++i) {
        Record r(PLAYER_LENGTH, static_cast<std::uint8_t>('a' + i % 26));
        r[8] = 0;
        ASSERT_EQ(insert_record(r.data()), 1) << i;
    }
    restore_file();
    ASSERT_TRUE(store.commit_call());
    for (int waited = 0; store.background_checkpoints() == 0 && waited < 1000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(store.background_checkpoints(), 1u);
    close_file(f);
    store.close_database();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "board.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, R"(SELECT count(*) FROM "rec:QUENDPLY.DAT")", -1, &st, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), records);
    sqlite3_finalize(st);
    sqlite3_close(db);
    store.open_database(dir);  // for TearDown
}

}  // namespace
}  // namespace records_test

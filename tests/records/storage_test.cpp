// How records are stored: trailing zeros trimmed, key 0 from the user-id.
#include "fixture.h"

#include <sqlite3.h>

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

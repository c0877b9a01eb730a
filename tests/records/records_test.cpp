// Stepping, key-0 look-ups and writes through the host's record routines.
#include "fixture.h"

#include <functional>

namespace records_test {
namespace {

using Ids = std::vector<std::string>;

// The ids are inserted out of alphabetical order and with Alice twice, so a walk by key would give
// a different list. The second half deletes both Alices, one of them the last record, adds amy,
// and checks the order again after a reopen.
TEST_F(RecordsTest, StepsInPhysicalOrderNotKeyOrder) {
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    insert_ids(f, PLAYER_LENGTH, {"Counter", "zed", "Alice", "bob", "Alice"});
    select_file(f);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), (Ids{"Counter", "zed", "Alice", "bob", "Alice"}));

    // A record inserted after the last one was deleted still comes last.
    Record buffer(PLAYER_LENGTH);
    // Finds the Alice in third place. The same look-up after the delete finds the one in fifth
    // place, which was the last record.
    ASSERT_EQ(get_record_equal(buffer.data(), "Alice", 0, GET_EQUAL), 1);
    ASSERT_EQ(delete_record(), 1);
    ASSERT_EQ(get_record_equal(buffer.data(), "Alice", 0, GET_EQUAL), 1);
    ASSERT_EQ(delete_record(), 1);
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "amy").data()), 1);
    restore_file();
    close_file(f);

    store.close_database();
    store.open_database(dir);
    Ids stored;
    // Reads the file without a handle, since the old one was closed before the database was.
    for (const Record& r : store.dump_records("QUENDPLY.DAT"))
        stored.push_back(user_id_of(r));
    EXPECT_EQ(stored, (Ids{"Counter", "zed", "bob", "amy"}));
}

// User-ids match without regard to case, so "Bob" fits both "bob" and "BOB". The tails "first" and
// "second" show which of the two was read.
TEST_F(RecordsTest, EqualKeyReadsTheFirstInPhysicalOrderAndMakesItCurrent) {
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    select_file(f);
    // The player file accepts "BOB" beside "bob", unlike the user file in a later test.
    for (const Record& r :
         {make_record(PLAYER_LENGTH, "Counter"), make_record(PLAYER_LENGTH, "bob", "first"),
          make_record(PLAYER_LENGTH, "Alice"), make_record(PLAYER_LENGTH, "BOB", "second")})
        ASSERT_EQ(insert_record(r.data()), 1);

    Record buffer(PLAYER_LENGTH);
    ASSERT_EQ(get_record_equal(buffer.data(), "Bob", 0, GET_EQUAL), 1);
    EXPECT_EQ(buffer, make_record(PLAYER_LENGTH, "bob", "first"));
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);  // on from the record found
    EXPECT_EQ(user_id_of(buffer), "Alice");
    ASSERT_EQ(find_record_equal(buffer.data(), "BOB", 0, GET_EQUAL), 1);
    EXPECT_EQ(buffer, make_record(PLAYER_LENGTH, "bob", "first"));

    // A key that is not there: 0, and buffer and position stay.
    EXPECT_EQ(key_exists("carol", 0, KEY_EXISTS_EQUAL), 0);
    // Had the failed look-up moved the position, the step below would not reach Alice, who comes
    // right after the first bob.
    EXPECT_EQ(get_record_equal(buffer.data(), "carol", 0, GET_EQUAL), 0);
    EXPECT_EQ(buffer, make_record(PLAYER_LENGTH, "bob", "first"));
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
    EXPECT_EQ(user_id_of(buffer), "Alice");

    // Removing every record of a key, as a deleted account's entries go.
    while (key_exists("bob", 0, KEY_EXISTS_EQUAL) == 1) {
        // The loop runs twice, for "bob" and then "BOB". delete_record takes the current record
        // and not a key, so each pass has to look one up first.
        ASSERT_EQ(get_record_equal(buffer.data(), "bob", 0, GET_EQUAL), 1);
        ASSERT_EQ(delete_record(), 1);
    }
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), (Ids{"Counter", "Alice"}));
    restore_file();
}

// In BBSUSR.DAT a user-id may occur once, whatever its case. SYSOP and sysop are therefore refused
// after Sysop even though the rest of the record differs, and the walk shows that nothing was
// added.
TEST_F(RecordsTest, UserFileRefusesARepeatedUserId) {
    RecordFile f = open("BBSUSR.DAT", ACCOUNT_LENGTH);
    select_file(f);
    EXPECT_EQ(insert_record(make_record(ACCOUNT_LENGTH, "Sysop", "old-long-id").data()), 1);
    EXPECT_EQ(insert_record(make_record(ACCOUNT_LENGTH, "SYSOP").data()), 0);
    EXPECT_EQ(insert_record(make_record(ACCOUNT_LENGTH, "sysop", "other").data()), 0);
    EXPECT_EQ(insert_record(make_record(ACCOUNT_LENGTH, "Guest").data()), 1);
    EXPECT_EQ(walk_ids(ACCOUNT_LENGTH), (Ids{"Sysop", "Guest"}));

    // An update may keep its own key but not take another record's.
    Record buffer(ACCOUNT_LENGTH);
    ASSERT_EQ(get_record_equal(buffer.data(), "guest", 0, GET_EQUAL), 1);
    // Guest is current and "sysop" belongs to another record, so this is refused. The position
    // stays on Guest, which is why the next update can work without a new look-up.
    EXPECT_EQ(update_record(make_record(ACCOUNT_LENGTH, "sysop").data()), 0);
    // GUEST equals the record's own key apart from case, so it does not count as a repeat.
    EXPECT_EQ(update_record(make_record(ACCOUNT_LENGTH, "GUEST", "days").data()), 1);
    EXPECT_EQ(walk_ids(ACCOUNT_LENGTH), (Ids{"Sysop", "GUEST"}));
    restore_file();
}

// Follows one handle through updates, deletes and inserts, checking after each where the position
// stands. None of the writes names a record; what was read or inserted last decides which one they
// change.
TEST_F(RecordsTest, UpdateAndDeleteActOnTheCurrentRecord) {
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    insert_ids(f, PLAYER_LENGTH, {"a", "b", "c", "d"});
    select_file(f);
    Record buffer(PLAYER_LENGTH);
    ASSERT_EQ(step_record(buffer.data(), STEP_FIRST), 1);
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
    EXPECT_EQ(update_record(make_record(PLAYER_LENGTH, "B2").data()), 1);
    // The update left the position on B2, so the next step gives c.
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
    EXPECT_EQ(user_id_of(buffer), "c");
    EXPECT_EQ(delete_record(), 1);
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);  // on after the deleted record
    EXPECT_EQ(user_id_of(buffer), "d");
    // d is the last record, so 0 here means the end of the file.
    EXPECT_EQ(step_record(buffer.data(), STEP_NEXT), 0);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), (Ids{"a", "B2", "d"}));

    // After a delete there is no current record until the next read.
    ASSERT_EQ(step_record(buffer.data(), STEP_FIRST), 1);
    EXPECT_EQ(delete_record(), 1);
    // The record "a" is already gone. A second delete must not fall through to its neighbour B2,
    // and the update below must not either.
    EXPECT_EQ(delete_record(), 0);
    EXPECT_EQ(update_record(make_record(PLAYER_LENGTH, "x").data()), 0);
    // The place of the deleted record is still remembered, so the step goes on to B2 and does not
    // start over or fail.
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
    EXPECT_EQ(user_id_of(buffer), "B2");

    // An inserted record becomes current.
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "e").data()), 1);
    EXPECT_EQ(update_record(make_record(PLAYER_LENGTH, "E2").data()), 1);
    // The new record was added at the end, so nothing follows it.
    EXPECT_EQ(step_record(buffer.data(), STEP_NEXT), 0);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), (Ids{"B2", "d", "E2"}));
    restore_file();
}

// Two handles on one file share its records but not their positions. The first waits on "a" while
// the second moves to "b" and deletes it.
TEST_F(RecordsTest, HandlesOnOneFileKeepTheirOwnPositions) {
    RecordFile first = open("QUENDPLY.DAT", PLAYER_LENGTH);
    insert_ids(first, PLAYER_LENGTH, {"a", "b", "c"});
    RecordFile second = open("QUENDPLY.DAT", PLAYER_LENGTH);
    ASSERT_NE(first, second);
    Record buffer(PLAYER_LENGTH);

    select_file(first);
    ASSERT_EQ(step_record(buffer.data(), STEP_FIRST), 1);
    select_file(second);
    ASSERT_EQ(step_record(buffer.data(), STEP_FIRST), 1);
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
    EXPECT_EQ(user_id_of(buffer), "b");
    EXPECT_EQ(delete_record(), 1);  // seen at once through the other handle
    restore_file();
    // The first handle still stands on "a". With b deleted through the other handle, its next
    // record is c.
    ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
    EXPECT_EQ(user_id_of(buffer), "c");
    restore_file();

    // Closing one handle leaves the other on the same file usable.
    close_file(second);
    select_file(first);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), (Ids{"a", "c"}));
    restore_file();
}

// Records each call of the hook, then compares file name, kind of change and bytes with what was
// written.
TEST_F(RecordsTest, WriteHookSeesEveryChangeAtFullLength) {
    struct Seen {
        std::string file;
        records::Change change;
        Record bytes;
    };
    std::vector<Seen> seen;
    store.set_write_hook(
        [&](std::string_view file, records::Change change, std::span<const std::uint8_t> bytes) {
            // The name and the bytes arrive as views that own nothing, so both are copied for the
            // comparison at the end.
            seen.push_back({std::string(file), change, Record(bytes.begin(), bytes.end())});
        });
    RecordFile f = open("BBSUSR.DAT", ACCOUNT_LENGTH);
    select_file(f);
    const Record sysop = make_record(ACCOUNT_LENGTH, "Sysop");
    const Record richer = make_record(ACCOUNT_LENGTH, "Sysop", "credits");
    ASSERT_EQ(insert_record(sysop.data()), 1);
    // The user-id is already taken, so the insert is refused and the hook must stay silent: four
    // writes, three reports.
    ASSERT_EQ(insert_record(sysop.data()), 0);  // refused: not a change
    ASSERT_EQ(update_record(richer.data()), 1);
    ASSERT_EQ(delete_record(), 1);
    restore_file();

    ASSERT_EQ(seen.size(), 3u);
    const records::Change changes[] = {records::Change::Inserted, records::Change::Updated,
                                       records::Change::Deleted};
    // The delete reports the record as it last stood, with "credits", not as it was first
    // inserted.
    const Record* bytes[] = {&sysop, &richer, &richer};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].file, "BBSUSR.DAT");
        EXPECT_EQ(seen[i].change, changes[i]) << i;
        EXPECT_EQ(seen[i].bytes, *bytes[i]) << i;
    }
}

// Runs each bad call with its own file selected and expects 0 plus a one-line diagnostic naming
// the routine. The cases cover modes that belong to another routine, key numbers other than 0, a
// look-up in the settings file, and operations on a handle that has read nothing.
TEST_F(RecordsTest, UnsupportedModesAndKeysFailWithADiagnostic) {
    RecordFile players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    RecordFile settings = open("QUENDDAT.DAT", SETTINGS_LENGTH);
    insert_ids(players, PLAYER_LENGTH, {"bob"});
    insert_ids(settings, SETTINGS_LENGTH, {"settings"});
    // Positions belong to handles, so this second one has none even though the file holds a
    // record.
    RecordFile unread = open("QUENDPLY.DAT", PLAYER_LENGTH);  // no position yet
    Record buffer(PLAYER_LENGTH);
    struct Case {
        const char* what;
        RecordFile file;
        std::function<int()> call;
    };
    // The calls are wrapped in lambdas because they act on the selected file, and the loop below
    // selects it just before running them.
    const Case cases[] = {
        {"step_record", players, [&] { return step_record(buffer.data(), GET_EQUAL); }},
        {"step_record", players, [&] { return step_record(buffer.data(), 0); }},
        {"key_exists", players, [this] { return key_exists("bob", 0, GET_EQUAL); }},
        {"key_exists", players, [this] { return key_exists("bob", 1, KEY_EXISTS_EQUAL); }},
        {"get_record_equal", players,
         [&] { return get_record_equal(buffer.data(), "bob", 0, STEP_FIRST); }},
        {"get_record_equal", players,
         [&] { return get_record_equal(buffer.data(), "bob", 2, GET_EQUAL); }},
        {"find_record_equal", players,
         [&] { return find_record_equal(buffer.data(), "bob", 0, KEY_EXISTS_EQUAL); }},
        {"key_exists", settings, [this] { return key_exists("settings", 0, KEY_EXISTS_EQUAL); }},
        {"update_record", unread, [&] { return update_record(buffer.data()); }},
        {"delete_record", unread, [this] { return delete_record(); }},
        {"step_record", unread, [&] { return step_record(buffer.data(), STEP_NEXT); }},
    };
    for (const Case& c : cases) {
        select_file(c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), 0) << c.what;
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        EXPECT_NE(diagnostic.find(c.what), std::string::npos) << diagnostic;
        // Counts line ends: exactly one means that the failure was reported once, on a single
        // line.
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        restore_file();
    }
    // The same look-ups in the modes they support.
    select_file(players);
    // bob is found here, so the refusals above came from the mode or key number and not from a
    // missing record.
    EXPECT_EQ(key_exists("bob", 0, KEY_EXISTS_EQUAL), 1);
    EXPECT_EQ(get_record_equal(buffer.data(), "bob", 0, GET_EQUAL), 1);
    restore_file();
}

}  // namespace
}  // namespace records_test

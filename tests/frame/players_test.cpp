// The player file: counting, the entry test, account deletion and the reset.
#include "frame/module.h"
#include "player_entry.h"
#include "records/store.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using testing_support::Caller;
using testing_support::player_entry;
using testing_support::TestBoard;

namespace {

// Runs fn as a host call of Lumbola on line 0.
template <class F> auto in_call(TestBoard& t, F fn) {
    // The result is value-initialised first and assigned inside the call, so fn must return a
    // default-constructible value. That is why callers with nothing to report return a dummy 0.
    decltype(fn()) out{};
    // The lambda writes to a local by reference, so this relies on call running it before it
    // returns.
    t.board().call(0, 0, [&] { out = fn(); });
    return out;
}

// Each id is read up to its first zero byte, so leftovers behind the terminator do not show here.
// Repeated ids stay in the list, one for each record.
std::vector<std::string> player_ids(TestBoard& t) {
    std::vector<std::string> ids;
    for (const auto& r : t.board().store().dump_records("QUENDPLY.DAT"))
        ids.emplace_back(reinterpret_cast<const char*>(r.data()));
    return ids;
}

class PlayerFile : public ::testing::Test {
  protected:
    // The layout covers three situations: Alice has two entries with another player's between
    // them, Bob has one, and Carol has an account but no entry. Tests that expect 3 entries or 4
    // records depend on it.
    void SetUp() override {
        t.start_lumbola();
        t.add_user({"Alice"});
        t.add_user({"Bob"});
        t.add_user({"Carol"});
        t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH,
                                      {player_entry("Counter"), player_entry("Alice"),
                                       player_entry("Bob"), player_entry("Alice")});
    }
    TestBoard t;
};

}  // namespace

TEST_F(PlayerFile, CountsEntriesBehindTheCounterRecord) {
    // Four records less the first give 3. Alice counts twice, since entries are counted and not
    // distinct players.
    EXPECT_EQ(in_call(t, [] { return count_players(); }), 3);
    t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH, {player_entry("Counter")});
    EXPECT_EQ(in_call(t, [] { return count_players(); }), 0);
}

TEST_F(PlayerFile, EntryTestMatchesTheWholeUserId) {
    t.logon(0, {"Alice"});
    EXPECT_EQ(in_call(t, [] { return player_has_entry(); }), 1);
    t.logoff(0);
    t.logon(0, {"Carol"});
    EXPECT_EQ(in_call(t, [] { return player_has_entry(); }), 0);
}

TEST_F(PlayerFile, DeletingAnAccountRemovesAllItsEntriesOnly) {
    // The account is named in lower case while the records say "Alice", so this also shows that
    // matching ignores case. Both of her records must go, although Bob's lies between them.
    board::Status deleted = t.board().delete_account("alice");
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(player_ids(t), (std::vector<std::string>{"Counter", "Bob"}));
    // A user without entries changes nothing.
    deleted = t.board().delete_account("Carol");
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(player_ids(t), (std::vector<std::string>{"Counter", "Bob"}));
}

struct DeleteCase {
    const char* name;
    std::vector<const char*> before;  // physical order
    const char* deleted;
    std::vector<std::string> after;
};

class DeleteAccount : public ::testing::TestWithParam<DeleteCase> {};

// The first record in physical order stays whoever it names; every other
// record of the deleted user goes, whatever the case of its user-id.
TEST_P(DeleteAccount, KeepsTheFirstRecordOnly) {
    TestBoard t;
    t.start_lumbola();
    for (const char* id : {"Alice", "Bob", "Carol"})
        t.add_user({id});
    std::vector<board::records::Record> records;
    for (const char* id : GetParam().before)
        records.push_back(player_entry(id));
    // The order of before becomes the physical order of the file, which decides the one record
    // that is kept.
    t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH, records);
    board::Status deleted = t.board().delete_account(GetParam().deleted);
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(player_ids(t), GetParam().after);
}

// In UsersOwnRecordFirst the leading Alice stays, the records at positions 3, 4 and 6 go ("ALICE"
// among them), and Bob and Carol keep their order. In LongerIdFirst "Alicea" survives the deletion
// of "Alice" at both ends, so a match takes the whole id and not a prefix.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DeleteAccount,
    ::testing::Values(
        DeleteCase{
            "CounterFirst", {"Counter", "Alice", "Bob", "Alice"}, "alice", {"Counter", "Bob"}},
        DeleteCase{"UsersOwnRecordFirst",
                   {"Alice", "Bob", "Alice", "ALICE", "Carol", "Alice"},
                   "Alice",
                   {"Alice", "Bob", "Carol"}},
        DeleteCase{"OnlyTheUsersOwnRecord", {"Alice"}, "alice", {"Alice"}},
        DeleteCase{"AnotherUserFirst", {"Bob", "Alice", "Bob", "Alice"}, "Alice", {"Bob", "Bob"}},
        DeleteCase{"LongerIdFirst", {"Alicea", "Alice", "Alicea"}, "Alice", {"Alicea", "Alicea"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerFile, DeletingNeverTouchesTheCounterRecord) {
    in_call(t, [] {
        // The routine is called directly because the fixture adds no account named Counter that
        // the board could delete.
        on_delete_account("Counter");
        return 0;
    });
    EXPECT_EQ(player_ids(t).front(), "Counter");
    EXPECT_EQ(player_ids(t).size(), 4u);
}

TEST_F(PlayerFile, ResetLeavesTheCounterRecordAloneAndSurvivesARestart) {
    in_call(t, [] {
        reset_player_file();
        return 0;
    });
    EXPECT_EQ(player_ids(t), (std::vector<std::string>{"Counter"}));
    EXPECT_EQ(in_call(t, [] { return count_players(); }), 0);
    // The start adds a Counter record to an empty player file, so a second one here would mean
    // that it did not recognise what the reset left behind.
    t.restart();
    EXPECT_EQ(player_ids(t), (std::vector<std::string>{"Counter"}));
}

struct VirginCase {
    const char* name;
    // Runs after the start and just before the reset, so the start still sees the file intact and
    // only the reset meets the damage.
    std::function<void(TestBoard&)> spoil;  // what becomes of ZORFAPLY.VIR
    const char* detail;
};

class ResetWithoutVirginFile : public ::testing::TestWithParam<VirginCase> {};

// The reset empties the player file all the same and says why it went without
// ZORFAPLY.VIR: missing, or there but unusable.
TEST_P(ResetWithoutVirginFile, StillEmptiesAndSaysWhy) {
    TestBoard t;
    t.start_lumbola();
    t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH,
                                  {player_entry("Counter"), player_entry("Alice")});
    GetParam().spoil(t);
    in_call(t, [] {
        reset_player_file();
        return 0;
    });
    EXPECT_EQ(player_ids(t), (std::vector<std::string>{"Counter"}));
    const auto entries = t.audit_entries();
    const auto warning = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.summary == "LM Reset Warning";
    });
    // Stops the test when no warning was audited, since the next line dereferences the iterator.
    ASSERT_NE(warning, entries.end());
    EXPECT_EQ(warning->detail, GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ResetWithoutVirginFile,
    ::testing::Values(
        VirginCase{"Missing",
                   [](TestBoard& b) { std::filesystem::remove(b.dir() / "ZORFAPLY.VIR"); },
                   "ZORFAPLY.VIR missing: player file emptied without it."},
        VirginCase{"WrongRecordLength",
                   [](TestBoard& b) {
                       // The good file is removed first, so that the store builds a new one with
                       // 100-byte records in its place.
                       std::filesystem::remove(b.dir() / "ZORFAPLY.VIR");
                       b.board().store().replace_all("ZORFAPLY.VIR", 100, {});
                   },
                   "ZORFAPLY.VIR unusable (not a record file of 3030-byte records): player file "
                   "emptied without it."},
        VirginCase{"NotARecordFile",
                   [](TestBoard& b) {
                       std::filesystem::remove(b.dir() / "ZORFAPLY.VIR");
                       // The temporary stream closes at the end of this statement, so the text is
                       // on disk before the reset opens the file.
                       std::ofstream(b.dir() / "ZORFAPLY.VIR") << "not a record file";
                   },
                   "ZORFAPLY.VIR unusable (not a record file of 3030-byte records): player file "
                   "emptied without it."}),
    [](const auto& p) { return std::string(p.param.name); });

// Writing "Alex" and its terminator over "Alexandra" changes bytes 0 to 4 and leaves "ndra" at 5
// to 8. A key taken from the whole field would carry that tail and differ from a clean "Alex", so
// Alex's own entry might not be found.
TEST(PlayerEntry, ShortUserIdOverLongerLeftoverInTheAreaIsItsOwnKey) {
    TestBoard t;
    t.start_lumbola();
    t.add_user({"Alexandra"});
    t.add_user({"Alex"});
    // Alexandra buys on line 0; Alex later buys on the same line, whose area
    // still holds the longer id behind his terminator.
    t.logon(0, {"Alexandra"});
    t.enter(0);
    t.type(0, "E");
    t.logoff(0);
    t.logon(0, {"Alex"});
    // Alexandra's record is already in the file, and Alex's id is a prefix of hers. It must not
    // count as his entry.
    EXPECT_EQ(in_call(t, [] { return player_has_entry(); }), 0);
    t.enter(0);
    t.type(0, "E");
    // The entry is found under the short id, and the list below shows it as a record of its own
    // behind Alexandra's.
    EXPECT_EQ(in_call(t, [] { return player_has_entry(); }), 1);
    EXPECT_EQ(player_ids(t), (std::vector<std::string>{"Counter", "Alexandra", "Alex"}));
}

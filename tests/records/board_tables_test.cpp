// The board's own tables in board.db: the values kept across restarts and
// the audit trail, and how each reports a storage failure.
#include "audit/audit.h"
#include "fixture.h"
#include "host/board_state.h"

#include <fstream>
#include <limits>
#include <sqlite3.h>

namespace records_test {
namespace {

// Runs the kept values and the audit trail against one real database. Both members borrow the
// store of RecordsTest, so the base SetUp has to open the database before either is opened, and
// TearDown closes them before the database under them. Tests write through the two objects, end
// the call on the store, then read back or break a table to see the failure.
class BoardTables : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        ASSERT_TRUE(state.open().ok());
        // The clock is fixed at 86400, so a test can compare an entry's time exactly.
        ASSERT_TRUE(trail.open(dir, [] { return std::time_t{86400}; }).ok());
    }
    void TearDown() override {
        state.close();
        trail.close();
        RecordsTest::TearDown();
    }
    // A table name cannot be bound as an SQL parameter, so it is joined into the text. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void drop(const char* table) {
        const std::string sql = std::string("DROP TABLE main.") + table;
        ASSERT_EQ(sqlite3_exec(store.connection(), sql.c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(store.connection());
    }

    board::BoardState state{store};
    board::audit::Trail trail{store};
};

TEST_F(BoardTables, ValuesAreKeptAcrossARestart) {
    auto missing = state.read("cleanup_day");
    ASSERT_TRUE(missing.ok()) << missing.error();
    // A name that was never written is a successful read holding nullopt, distinct from a storage
    // failure.
    EXPECT_EQ(*missing, std::nullopt);
    store.begin_call();
    ASSERT_TRUE(state.write("cleanup_day", 20000).ok());
    // Nothing is stored under "logons" yet, so the first count gives 1.
    ASSERT_EQ(state.count_system_logon().value(), 1);
    ASSERT_EQ(state.count_system_logon().value(), 2);
    ASSERT_TRUE(store.commit_call().ok());

    // Only the state is reopened below. The trail stays closed, and TearDown closes it a second
    // time.
    state.close();
    trail.close();
    store.close_database();
    store.open_database(dir);
    ASSERT_TRUE(state.open().ok());
    EXPECT_EQ(state.read("cleanup_day").value(), 20000);
    EXPECT_EQ(state.read("logons").value(), 2);
}

TEST_F(BoardTables, ARolledBackCallLeavesNoValue) {
    store.begin_call();
    ASSERT_TRUE(state.write("cleanup_day", 7).ok());
    store.rollback_call();
    EXPECT_EQ(state.read("cleanup_day").value(), std::nullopt);
}

TEST_F(BoardTables, TheLogonCountStopsAtItsLargestValue) {
    const int64_t largest = std::numeric_limits<int32_t>::max();
    ASSERT_TRUE(state.write("logons", largest).ok());
    // At 2147483647 another logon returns the same number and leaves it stored, instead of going
    // on to 2147483648.
    EXPECT_EQ(state.count_system_logon().value(), largest);
    EXPECT_EQ(state.read("logons").value(), largest);
}

TEST_F(BoardTables, AFailedReadOrWriteIsReportedNamingTheValue) {
    // The table goes after open() has succeeded, so the failure can only appear when a value is
    // used.
    drop("state");
    const board::Status written = state.write("cleanup_day", 3);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("writing cleanup_day"), std::string::npos) << written.error();
    EXPECT_NE(written.error().find("no such table"), std::string::npos) << written.error();
    const auto read = state.read("cleanup_day");
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find("reading cleanup_day"), std::string::npos) << read.error();
    const auto counted = state.count_system_logon();
    EXPECT_FALSE(counted.ok());
}

TEST_F(BoardTables, AuditEntriesReachTheLogOnlyWhenTheirCallCommits) {
    store.begin_call();
    trail.record_text("Kept", "one");
    ASSERT_TRUE(store.commit_call().ok());
    // Follows a successful commit_call; the log file is read only after this step has run.
    trail.after_commit();
    store.begin_call();
    trail.record_text("Dropped", "two");
    store.rollback_call();
    trail.after_rollback();

    // An argument of 0 does not mean no entries: the one kept entry comes back.
    const auto entries = trail.tail(0);
    ASSERT_TRUE(entries.ok()) << entries.error();
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).summary, "Kept");
    EXPECT_EQ(entries->at(0).time, 86400);
    std::ifstream log(dir / "AUDIT.LOG");
    std::string line, all;
    while (std::getline(log, line))
        all += line + "\n";
    EXPECT_NE(all.find("Kept  one"), std::string::npos) << all;
    EXPECT_EQ(all.find("Dropped"), std::string::npos) << all;
}

TEST_F(BoardTables, AnAuditEntryThatCannotBeStoredFailsLoudly) {
    drop("audit");
    store.begin_call();
    // record_text reports failure by throwing, so the ADD_FAILURE line is reached only if the
    // entry was accepted.
    try {
        trail.record_text("Lost", "entry");
        ADD_FAILURE() << "the entry was taken";
    } catch (const records::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("audit trail: ", 0), 0u) << e.what();
    }
    // The exception does not end the call, so the test rolls it back itself.
    store.rollback_call();
    const auto entries = trail.tail(0);
    ASSERT_FALSE(entries.ok());
    EXPECT_NE(entries.error().find("no such table"), std::string::npos) << entries.error();
}

}  // namespace
}  // namespace records_test

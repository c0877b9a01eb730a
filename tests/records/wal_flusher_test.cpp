// The WAL flushed behind the commits: a commit no longer flushes (synchronous
// NORMAL) while the flusher runs and does again after it; a flush is asked
// for only when something was written; a failed flush is told and no later
// flush is claimed done.
#include "fixture.h"
#include "records/fault_vfs.h"

#include <sqlite3.h>

#include <atomic>

namespace records_test {
namespace {

namespace fault_vfs = board::records::fault_vfs;

std::int64_t synchronous(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA main.synchronous", -1, &st, nullptr), SQLITE_OK);
    const std::int64_t value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
}

class WalFlusherTest : public RecordsTest {
  protected:
    static constexpr std::int64_t NORMAL = 1, FULL = 2;

    void SetUp() override {
        // Through the shim, which passes everything on until it is armed.
        fault_vfs::install();
        RecordsTest::SetUp();
        file = open("QUENDPLY.DAT", PLAYER_LENGTH);
    }

    // One call: an insert, or a read only.
    void call(bool write) {
        store.begin_call();
        select_file(file);
        Record r(PLAYER_LENGTH, static_cast<std::uint8_t>('a' + next++ % 26));
        if (write)
            ASSERT_EQ(insert_record(r.data()), 1);
        else
            step_record(r.data(), STEP_FIRST);
        restore_file();
        ASSERT_TRUE(store.commit_call());
    }

    RecordFile file{};
    int next = 0;
    std::atomic<int> flushes{0};
};

TEST_F(WalFlusherTest, FlushesWhatWasWrittenAndGivesTheCommitsTheirFlushBack) {
    ASSERT_EQ(synchronous(store.connection()), FULL);
    store.flush_in_background([this] { ++flushes; });
    EXPECT_EQ(synchronous(store.connection()), NORMAL);
    const std::uint64_t none = store.flush_commits();
    call(false);
    EXPECT_EQ(store.flush_commits(), none) << "a call that only read asked for a flush";
    call(true);
    call(true);
    const std::uint64_t both = store.flush_commits();
    EXPECT_GT(both, none);
    EXPECT_EQ(store.flush_commits(), both) << "nothing was written since";
    store.wait_for_flush(both);
    EXPECT_GE(store.flushed(), both);
    call(true);
    const std::uint64_t last = store.flush_commits();
    store.flush_here();
    EXPECT_GE(store.flushed(), last);
    EXPECT_EQ(store.flush_failure(), "");
    store.flush_at_commit();
    // The thread told of its flush (it does so after the flush is counted done).
    EXPECT_GE(flushes.load(), 1);
    EXPECT_EQ(synchronous(store.connection()), FULL);
    EXPECT_FALSE(store.flushing_in_background());
}

TEST_F(WalFlusherTest, AFailedFlushIsToldAndNothingLaterCountsAsFlushed) {
    store.flush_in_background([this] { ++flushes; });
    fault_vfs::arm(fault_vfs::Operation::Sync, 1);
    call(true);
    const std::uint64_t failing = store.flush_commits();
    store.wait_for_flush(failing);  // returns on the failure
    EXPECT_LT(store.flushed(), failing);
    EXPECT_NE(store.flush_failure().find("flush of the WAL"), std::string::npos)
        << store.flush_failure();
    call(true);
    const std::uint64_t later = store.flush_commits();
    store.flush_here();
    store.wait_for_flush(later);
    EXPECT_LT(store.flushed(), failing);
    EXPECT_EQ(fault_vfs::seen(fault_vfs::Operation::Sync), 1u) << "a flush was tried again";
    fault_vfs::arm(fault_vfs::Operation::Sync, 0);
    store.flush_at_commit();
}

}  // namespace
}  // namespace records_test

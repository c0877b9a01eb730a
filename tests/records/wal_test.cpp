// The WAL of board.db under many commits: checkpointed and restarted, so that
// it stays within the journal size limit, with the checkpoint thread of a
// server and with SQLite's automatic checkpoint inside the commit.
#include "fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>

namespace records_test {
namespace {

std::int64_t pragma_of(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    const std::int64_t value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
}

std::uintmax_t size_of(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

// The checkpoint sequence number in the WAL's header: SQLite adds one each
// time it restarts the WAL from its start after a complete checkpoint.
std::uint32_t checkpoint_sequence(const std::filesystem::path& wal) {
    std::ifstream in(wal, std::ios::binary);
    unsigned char header[16] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return static_cast<std::uint32_t>(header[12]) << 24 | header[13] << 16 | header[14] << 8 |
           header[15];
}

class WalTest : public RecordsTest, public ::testing::WithParamInterface<bool> {
  protected:
    static constexpr int RECORDS = 200;  // some 200 pages rewritten by each commit

    // One call inserting the RECORDS records.
    void fill(RecordFile file) {
        store.begin_call();
        select_file(file);
        for (int i = 0; i < RECORDS; ++i) {
            Record r(PLAYER_LENGTH, static_cast<std::uint8_t>('a' + i % 26));
            r[8] = 0;
            ASSERT_EQ(insert_record(r.data()), 1) << i;
        }
        restore_file();
        ASSERT_TRUE(store.commit_call());
    }

    // One call rewriting every record of `file`, each with `round` in it.
    void rewrite_all(RecordFile file, int round) {
        store.begin_call();
        select_file(file);
        Record r(PLAYER_LENGTH);
        for (int i = 0; i < RECORDS; ++i) {
            ASSERT_EQ(step_record(r.data(), i == 0 ? STEP_FIRST : STEP_NEXT), 1) << i;
            std::snprintf(reinterpret_cast<char*>(r.data()) + 16, 16, "%d", round);
            ASSERT_EQ(update_record(r.data()), 1) << i;
        }
        restore_file();
        ASSERT_TRUE(store.commit_call());
    }
};

// Commits of ~200 pages each, well past the journal size limit in all: the
// WAL file never grows past that limit plus two commits (the one that found
// it past the limit, and the one before, written while the thread's
// checkpoint ran). SQLite restarted it (the header's checkpoint sequence
// number) and the database file holds the records.
TEST_P(WalTest, WalIsCheckpointedAndStaysWithinTheJournalSizeLimit) {
    const bool thread = GetParam();
    if (thread) store.checkpoint_in_background();
    const auto wal = dir / "board.db-wal";
    const std::int64_t limit = pragma_of(store.connection(), "PRAGMA journal_size_limit");
    ASSERT_GT(limit, 0);

    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    ASSERT_NO_FATAL_FAILURE(fill(f));
    // One commit's frames, while the WAL is short of any checkpoint.
    const auto before = size_of(wal);
    rewrite_all(f, 0);
    const auto commit_bytes = size_of(wal) - before;
    ASSERT_GT(commit_bytes, 100u * 4096);

    const auto rounds = static_cast<int>(2 * static_cast<std::uintmax_t>(limit) / commit_bytes);
    std::uintmax_t largest = 0;
    for (int round = 1; round <= rounds; ++round) {
        rewrite_all(f, round);
        if (HasFatalFailure()) return;
        largest = std::max(largest, size_of(wal));
    }
    EXPECT_LE(largest, static_cast<std::uintmax_t>(limit) + 2 * commit_bytes)
        << rounds << " commits of " << commit_bytes << " bytes";
    EXPECT_GE(checkpoint_sequence(wal), 1u);
    EXPECT_GE(size_of(dir / "board.db"), static_cast<std::uintmax_t>(RECORDS) * PLAYER_LENGTH);
    if (thread) {
        EXPECT_GE(store.background_checkpoints(), 1u);
    }

    // Everything reads back after the close, from the database alone.
    close_file(f);
    store.close_database();
    EXPECT_FALSE(std::filesystem::exists(wal));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "board.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_EQ(pragma_of(db, R"(SELECT count(*) FROM "rec:QUENDPLY.DAT")"), RECORDS);
    const std::string last =
        "SELECT count(*) FROM \"rec:QUENDPLY.DAT\" WHERE CAST(substr(data, 17, " +
        std::to_string(std::to_string(rounds).size()) + ") AS TEXT) = '" + std::to_string(rounds) +
        "'";
    EXPECT_EQ(pragma_of(db, last.c_str()), RECORDS);
    sqlite3_close(db);
    store.open_database(dir);  // for TearDown
}

// A reader holds a read transaction open over half a limit of commits and
// more: no checkpoint may copy what was committed after it began, nor
// restart the WAL, which grows past the limit meanwhile. Once the reader
// lets go, the next few commits' checkpoints restart the WAL (its header's
// checkpoint sequence number) and cut it back within the limit; no commit
// failed in between.
TEST_P(WalTest, AReaderThatHoldsTheWalBackLetsItGrowOnlyWhileItHolds) {
    if (GetParam()) store.checkpoint_in_background();
    const auto wal = dir / "board.db-wal";
    const auto limit =
        static_cast<std::uintmax_t>(pragma_of(store.connection(), "PRAGMA journal_size_limit"));
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    ASSERT_NO_FATAL_FAILURE(fill(f));
    const auto before = size_of(wal);
    rewrite_all(f, 0);
    const auto commit_bytes = size_of(wal) - before;

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "board.db").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(pragma_of(reader, R"(SELECT count(*) FROM "rec:QUENDPLY.DAT")"), RECORDS);
    const auto held_rounds = static_cast<int>(3 * limit / 2 / commit_bytes);
    int round = 1;
    for (; round <= held_rounds; ++round) {
        rewrite_all(f, round);
        if (HasFatalFailure()) return;
    }
    const auto held_size = size_of(wal);
    const auto held_sequence = checkpoint_sequence(wal);
    EXPECT_GT(held_size, limit) << "the reader held nothing back";
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);

    // Within a tenth of a limit's commits, however far behind the WAL was.
    const int most = static_cast<int>(limit / 10 / commit_bytes) + 2;
    int after = 0;
    while (after < most && (checkpoint_sequence(wal) == held_sequence || size_of(wal) > limit)) {
        rewrite_all(f, round++);
        if (HasFatalFailure()) return;
        ++after;
    }
    EXPECT_GT(checkpoint_sequence(wal), held_sequence) << after << " commits after the reader";
    EXPECT_LE(size_of(wal), limit)
        << after << " commits after the reader; " << held_size << " bytes while it held";
}

std::string checkpoints_name(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Thread" : "Inline";
}
INSTANTIATE_TEST_SUITE_P(Checkpoints, WalTest, ::testing::Values(true, false), checkpoints_name);

}  // namespace
}  // namespace records_test

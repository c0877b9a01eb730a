// A served board whose caller buys entry after entry: board.db's WAL is
// checkpointed and restarted while it serves, so it stays within the journal
// size limit, with the checkpoint thread and with QUENDRIL_INLINE_CHECKPOINTS=1.
#include "board_files.h"
#include "served_board.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace testing_support;

constexpr std::uintmax_t JOURNAL_SIZE_LIMIT = 64 * 1024 * 1024;  // the board's
constexpr int BATCH = 100;                                       // purchases sent at once

std::uintmax_t size_of(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// The WAL header's checkpoint sequence number: one more at each restart of
// the WAL after a complete checkpoint.
std::uint32_t checkpoint_sequence(const fs::path& wal) {
    std::ifstream in(wal, std::ios::binary);
    unsigned char header[16] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return static_cast<std::uint32_t>(header[12]) << 24 | header[13] << 16 | header[14] << 8 |
           header[15];
}

class WalUnderBuyers : public ServedBoardTest, public ::testing::WithParamInterface<bool> {
  protected:
    WalUnderBuyers()
        : ServedBoardTest({{"Buyer", "sesame-42", {"--credits", "1000000000"}}}, "quendril-wal",
                          GetParam() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"QUENDRIL_INLINE_CHECKPOINTS=1"}) {}

    // Lumbola's files come with the first start; then entries after
    // entries, and no draw while the case runs.
    void prepare() override {
        std::string error;
        ASSERT_TRUE(board_.start({}, error)) << error;
        ASSERT_TRUE(board_.stop(error)) << error;
        crash::change_settings(data_dir(), [](SettingsRecord& s) {
            s.DBMULTI = 1;
            s.DBDAY = 255;
            s.DBRESET = 255;
        });
    }

    // BATCH purchases sent at once, each confirmed.
    void buy_batch(TelnetClient& c) {
        std::string lines;
        for (int i = 0; i < BATCH; ++i)
            lines += "E\r\n\r\n";
        ASSERT_TRUE(c.send(lines));
        for (int i = 0; i < BATCH; ++i) {
            ASSERT_TRUE(c.expect("Your entry is in the draw")) << i << c.excerpt();
            ASSERT_TRUE(c.expect("Command: ")) << i << c.excerpt();
        }
    }
};

// Purchases enough to write the WAL's limit and a tenth over: the
// file never grows past the limit plus two batches (the bound of the board
// is the limit plus two commits; a sample after each batch cannot see more
// than that), and SQLite restarted it.
TEST_P(WalUnderBuyers, TheWalStaysWithinTheJournalSizeLimit) {
    const fs::path wal = data_dir() / "board.db-wal";
    TelnetClient c;
    log_on(c, "Buyer");
    ASSERT_TRUE(c.send_line("1"));
    ASSERT_TRUE(c.expect("Command: ")) << c.excerpt();
    const auto before = size_of(wal);
    ASSERT_NO_FATAL_FAILURE(buy_batch(c));
    const auto batch_bytes = size_of(wal) - before;
    ASSERT_GT(batch_bytes, 0u);

    const auto batches = 11 * JOURNAL_SIZE_LIMIT / 10 / batch_bytes + 1;
    std::uintmax_t largest = 0;
    for (std::uintmax_t b = 0; b < batches; ++b) {
        ASSERT_NO_FATAL_FAILURE(buy_batch(c));
        largest = std::max(largest, size_of(wal));
    }
    EXPECT_LE(largest, JOURNAL_SIZE_LIMIT + 2 * batch_bytes)
        << batches << " batches of " << batch_bytes << " bytes";
    EXPECT_GE(checkpoint_sequence(wal), 1u);
    EXPECT_GE(size_of(data_dir() / "board.db"), 1024u * 1024);
}

std::string checkpoints_name(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Thread" : "Inline";
}
INSTANTIATE_TEST_SUITE_P(Checkpoints, WalUnderBuyers, ::testing::Values(true, false),
                         checkpoints_name);

}  // namespace

// The board's own generator: no draw follows from a seed or from the second
// the board started, and its values stay 0..32767, evenly spread.
#include "plain_messages.h"
#include "player_entry.h"
#include "store/players.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

using testing_support::change_settings;
using testing_support::stored_settings;
using testing_support::TestBoard;

namespace {

struct OwnGenerator : ::testing::Test {
    OwnGenerator() {
        board::BoardConfig config;
        config.lines = 1;
        config.clock = &clock;
        b = std::make_unique<board::Board>(config);
    }
    void seed(unsigned s) { b->host_api().seed_random(b->host_api().host, s); }
    int next() { return b->host_api().next_random(b->host_api().host); }
    board::events::VirtualClock clock;
    std::unique_ptr<board::Board> b;
};

TEST_F(OwnGenerator, TheSameSeedGivesAnotherSequence) {
    std::vector<int> first, second;
    seed(20261222);
    for (int i = 0; i < 16; ++i)
        first.push_back(next());
    seed(20261222);
    for (int i = 0; i < 16; ++i)
        second.push_back(next());
    EXPECT_NE(first, second);
}

TEST_F(OwnGenerator, ValuesCoverTheClassicRangeEvenly) {
    seed(1);
    constexpr int draws = 1 << 20, buckets = 32;
    std::vector<int> counts(buckets, 0);
    int low = 32767, high = 0;
    for (int i = 0; i < draws; ++i) {
        const int v = next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        low = std::min(low, v);
        high = std::max(high, v);
        ++counts[static_cast<std::size_t>(v / (32768 / buckets))];
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    const double expected = double{draws} / buckets;
    double chi2 = 0;
    for (int c : counts)
        chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 61.1);  // chi-square, 31 degrees of freedom, p = 0.001
}

// The winner of one draw among ten entries on a board started now, with the
// board's own generator seeded only by the module's start-up.
std::string winner_of_a_fresh_board() {
    testing_support::TestBoardOptions options;
    options.lines = 2;
    options.message_source = testing_support::plain_messages();
    options.repeatable_draws = false;
    TestBoard t(options);
    t.start_lumbola();
    std::vector<board::records::Record> entries;
    for (const char* id : {"Counter", "U0", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"}) {
        if (id[0] == 'U') t.add_user({id, 0, 10});
        entries.push_back(testing_support::player_entry(id));
    }
    t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH, entries);
    change_settings(t, [](SettingsRecord& s) { s.DBDAY = 1; });
    t.board().daily_cleanup();
    return stored_settings(t).DBWIN;
}

TEST(UnpredictableDraw, TwoBoardsStartedInTheSameSecondDrawIndependently) {
    // Same entries, same start second: a generator seeded from the time would
    // draw the same winner on both every time; an independent one about a
    // tenth of the time.
    int trials = 0, same = 0;
    for (int attempt = 0; attempt < 200 && trials < 40; ++attempt) {
        const std::time_t second = std::time(nullptr);
        const std::string a = winner_of_a_fresh_board(), b = winner_of_a_fresh_board();
        ASSERT_EQ(a.size(), 2u) << a;
        if (std::time(nullptr) != second) continue;  // the second turned: not a trial
        ++trials;
        same += a == b;
    }
    ASSERT_EQ(trials, 40);
    EXPECT_LT(same, 20) << same << " of " << trials << " drew the same winner";
}

}  // namespace

// The timers that feed the quick draw.
#include "quick_fixture.h"

#include <map>

using testing_support::change_settings;

// Checks the periodic routines that prepare the quick draw: pot growth, adverts and the random
// amounts. Most tests set the settings and the shared `quick` state, run one routine directly as a
// timer call and read the result from `quick` or from the callers' output. Two others advance the
// clock instead, so that the scheduled timers run together and a switched-off part can be seen to
// stay still.
struct GrowthCase {
    int callers;
    int16_t add;
    int32_t growth;
};

class PotGrowth : public QuickFixture, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(PotGrowth, GrowsByEligibleCallersTimesDCADD) {
    change_settings(t, [&](SettingsRecord& s) { s.DCADD = GetParam().add; });
    for (int i = 0; i < GetParam().callers; ++i)
        on_line(i, "User" + std::to_string(i), "USER");
    quick.pot = 0;
    run(minute_tick);
    EXPECT_EQ(quick.pot, GetParam().growth);
}

// 2 callers times 20000 is 40000, which no longer fits 16 bits, so the product has to be formed in
// a wider type.
INSTANTIATE_TEST_SUITE_P(Cases, PotGrowth,
                         ::testing::Values(GrowthCase{5, 10, 50}, GrowthCase{0, 10, 0},
                                           GrowthCase{2, 20000, 40000}));

TEST_F(QuickFixture, PotStopsAtTheLargestValue) {
    on_line(0, "Alice", "USER");
    // This is 7 below the largest 32-bit value; the pot must stop there and not wrap to a negative
    // number.
    quick.pot = 2147483640;
    run(minute_tick);
    EXPECT_EQ(quick.pot, 2147483647);
}

TEST_F(QuickFixture, CountOffKeepsThePotAtZero) {
    change_settings(t, [](SettingsRecord& s) { s.DCCOUNT = 0; });
    on_line(0, "Alice", "USER");
    t.advance(600);
    EXPECT_EQ(quick.pot, 0);
}

TEST_F(QuickFixture, QuickOffStopsGrowthAndAdvertsButNotTheAmounts) {
    change_settings(t, [](SettingsRecord& s) {
        s.DCQC = 0;
        s.DCADVERT = 5;
    });
    on_line(0, "Alice", "USER");
    // Cleared first, so that a positive value after two minutes proves the amounts timer still ran
    // with the quick draw off.
    quick.random_delay = 0;
    t.advance(120);
    EXPECT_EQ(quick.pot, 0);
    EXPECT_EQ(t.take(0), "");
    EXPECT_GT(quick.random_delay, 0);
    EXPECT_GE(quick.credit_amount, 100);
}

TEST_F(QuickFixture, AdvertsReachEligibleCallersOnly) {
    on_line(0, "Alice", "USER");
    on_line(1, "Bob", "USER,NOQUICK");
    run(advert_tick);
    EXPECT_EQ(t.take(0), "<24>");
    EXPECT_EQ(t.take(1), "");
    EXPECT_EQ(t.take(2), "");
}

TEST_F(QuickFixture, AmountsStayWithinTheirExclusiveBounds) {
    std::map<int, int> days;
    for (int i = 0; i < 3000; ++i) {
        run(amounts_tick);
        ASSERT_GE(quick.random_delay, 1);
        ASSERT_LE(quick.random_delay, 899);
        ASSERT_GE(quick.credit_amount, 100);
        ASSERT_LE(quick.credit_amount, 3599);
        // Counts how often each number of days comes up. With seven equally likely draws, 0 to 6,
        // and 0 counted as 1, about 857 of 3000 fall on 1 and 429 on 2, well above the limit of
        // about 643.
        days[quick.days_amount]++;
    }
    EXPECT_EQ(days.size(), 6u);  // 1..6, never 7
    EXPECT_EQ(days.count(7), 0u);
    EXPECT_GT(days[1], days[2] * 3 / 2);  // 1 takes the draws of 0 too
}

struct EdgeCase {
    int16_t rtime, clow, chi;
    int delay, credit;
};

class AmountEdges : public QuickFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(AmountEdges, Fixed) {
    change_settings(t, [&](SettingsRecord& s) {
        s.DCRTIME = GetParam().rtime;
        s.DCCLOW = GetParam().clow;
        s.DCCHI = GetParam().chi;
    });
    // Repeated so that any remaining randomness would show; one run could hit the expected value
    // by chance.
    for (int i = 0; i < 50; ++i) {
        run(amounts_tick);
        EXPECT_EQ(quick.random_delay, GetParam().delay);
        EXPECT_EQ(quick.credit_amount, GetParam().credit);
    }
}

// A DCRTIME of 2 leaves 1 as the only delay below it. An upper credit bound equal to or below the
// lower one (40 and 40, or 0 and 100) gives the lower bound itself.
INSTANTIATE_TEST_SUITE_P(Cases, AmountEdges,
                         ::testing::Values(EdgeCase{2, 100, 0, 1, 100},
                                           EdgeCase{2, 40, 40, 1, 40}));

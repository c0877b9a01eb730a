// The quick draw: eligibility, the award and its announcement, the cycle.
#include "accounts/account_layout.h"
#include "quick_fixture.h"

using testing_support::change_settings;

namespace {
std::vector<std::string> details(testing_support::TestBoard& t) {
    return t.audit_details();
}

// What a line received apart from the adverts, which run on their own timer.
std::string without_adverts(std::string s) {
    // Each pass searches from the start again and the loop ends when no marker is left, so
    // "<24><23 x>" comes back as "<23 x>".
    for (std::size_t at; (at = s.find("<24>")) != std::string::npos;)
        s.erase(at, 4);
    return s;
}
}  // namespace

TEST_F(QuickFixture, EligibleListSkipsExcludedAndInactiveChannels) {
    on_line(1, "Alice", "USER");
    on_line(3, "Bob", "USER,NOQUICK");
    on_line(4, "Carol", "USER");
    t.board().channels().set_class(5, CLASS_LOGON);  // a caller still logging on
    run(build_eligible_list);
    ASSERT_EQ(quick.eligible_count, 2);
    EXPECT_EQ(quick.eligible[0], 1);
    EXPECT_EQ(quick.eligible[1], 4);
}

TEST_F(QuickFixture, FirstTickOnlyArmsThenTheDrawAwardsAndAnnounces) {
    on_line(0, "Alice", "USER");
    on_line(1, "Bob", "USER,NOQUICK");
    on_line(2, "Carol", "USER");
    t.advance(1800);  // the first tick after start-up
    // The first tick only sets the flag and schedules itself again, so nobody is told anything
    // yet.
    EXPECT_EQ(quick.armed, 1);
    EXPECT_EQ(without_adverts(t.take(0)), "");
    const auto due = t.board().scheduler().due_of(quick_draw_tick);
    ASSERT_TRUE(due.has_value());
    // The delay before the draw is random, so the test asks the scheduler for it. Due times are in
    // milliseconds and advance() takes seconds, hence the division.
    t.advance(static_cast<int>((*due - t.clock().calendar_ms()) / 1000));
    EXPECT_EQ(quick.armed, 0);
    const std::string winner = quick.winner_id;
    ASSERT_TRUE(winner == "Alice" || winner == "Carol") << winner;
    const int win_line = winner == "Alice" ? 0 : 2, other_line = 2 - win_line;
    const std::string text = winner + "|" + quick.amount_text + "|credits>";
    EXPECT_EQ(without_adverts(t.take(win_line)), "<22 " + text);
    EXPECT_EQ(without_adverts(t.take(other_line)), "<23 " + text);
    EXPECT_EQ(t.take(1), "<23 " + text);  // excluded: no advert, yet told
    EXPECT_EQ(t.take(3), "");
    EXPECT_EQ(details(t).back(),
              "QL gave " + std::string(quick.amount_text) + " credits to " + winner + ".");
    EXPECT_EQ(t.credits(winner), std::stoll(quick.amount_text));
    EXPECT_EQ(quick.pot, 0);
    // After an award the cycle starts over with the fixed wait of 1800 seconds, not with a random
    // one.
    EXPECT_EQ(t.board().scheduler().due_of(quick_draw_tick), t.clock().calendar_ms() + 1800'000);
}

// Two callers against a minimum of three: the draw stays armed and is tried again after
// random_delay, here 7 seconds. Setting armed by hand skips the arming tick.
TEST_F(QuickFixture, TooFewEligibleCallersMakeNoDraw) {
    change_settings(t, [](SettingsRecord& s) { s.DCUSERS = 3; });
    on_line(0, "Alice", "USER");
    on_line(1, "Bob", "USER");
    quick.armed = 1;
    quick.random_delay = 7;
    run(quick_draw_tick);
    EXPECT_EQ(quick.armed, 1);
    EXPECT_EQ(t.take(0) + t.take(1), "");
    EXPECT_EQ(t.board().scheduler().due_of(quick_draw_tick), t.clock().calendar_ms() + 7'000);
}

// A minimum of 0 is met even by an empty list, so this holds only if the draw also refuses to pick
// from no callers at all.
TEST_F(QuickFixture, NobodyEligibleNeverDraws) {
    change_settings(t, [](SettingsRecord& s) { s.DCUSERS = 0; });
    on_line(0, "Alice", "USER,NOQUICK");
    quick.armed = 1;
    run(quick_draw_tick);
    EXPECT_EQ(quick.armed, 1);
    EXPECT_EQ(t.take(0), "");
}

struct PotCase {
    int32_t pot;
    int16_t credit_amount;
    int32_t paid;
};

// The cases put the pot's bounds at 100 and 3600, both included; outside them credit_amount is
// paid instead.
class QuickPot : public QuickFixture, public ::testing::WithParamInterface<PotCase> {};

TEST_P(QuickPot, PaidWithinItsBoundsElseTheRandomAmount) {
    on_line(0, "Alice", "USER,QDAYS");  // both keys: paid in credits
    quick.pot = GetParam().pot;
    quick.credit_amount = GetParam().credit_amount;
    int16_t r = 0;
    // The award routine is called directly, past the tick with its arming and minimum of callers,
    // because its return value is needed: 1 means an award was made.
    t.board().call(-1, 0, [&] { r = draw_and_award(); });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(std::string(quick.unit_text), "credits");
    EXPECT_EQ(std::string(quick.amount_text), std::to_string(GetParam().paid));
    EXPECT_EQ(t.credits("Alice"), GetParam().paid);
}

// Both edges pay the pot itself, and one credit beyond either edge (99, 3601) falls back to the
// 555.
INSTANTIATE_TEST_SUITE_P(Bounds, QuickPot,
                         ::testing::Values(PotCase{100, 555, 100}, PotCase{3600, 555, 3600},
                                           PotCase{99, 555, 555}, PotCase{3601, 555, 555}));

// With the low bound at 0 an empty pot counts as within bounds, so the award is 0 credits and not
// the random amount.
TEST_F(QuickFixture, ZeroPotWithZeroLowBoundPaysZero) {
    change_settings(t, [](SettingsRecord& s) { s.DCCLOW = 0; });
    on_line(0, "Alice", "USER");
    quick.pot = 0;
    t.board().call(-1, 0, [&] { draw_and_award(); });
    EXPECT_STREQ(quick.amount_text, "0");
}

// 65534 + 5 would be 65539, which wraps to 3 in 16 bits; the balance must stop at 65535 instead.
// The message still names the 5 days drawn, and the pot is emptied although it was not what was
// paid.
TEST_F(QuickFixture, DaysAwardEmptiesThePotAndStopsAt65535) {
    change_settings(t, [](SettingsRecord& s) { s.DCUSERS = 1; });
    on_line(0, "Alice", "QDAYS", 65534);
    quick.pot = 3000;
    quick.days_amount = 5;
    quick.armed = 1;
    run(quick_draw_tick);
    EXPECT_EQ(std::string(quick.unit_text), "days");
    EXPECT_EQ(quick.pot, 0);
    EXPECT_EQ(t.account("Alice").days, 65535);
    EXPECT_EQ(t.take(0), "<22 Alice|5|days>");
}

// Alice counts as eligible and meets the minimum of one, but holds no key that names an award, so
// the pot and the armed flag must survive the attempt.
TEST_F(QuickFixture, WinnerWithoutAwardKeyGetsNothingAndTheDrawStaysArmed) {
    change_settings(t, [](SettingsRecord& s) { s.DCUSERS = 1; });
    on_line(0, "Alice", "OTHER");
    quick.pot = 500;
    quick.armed = 1;
    run(quick_draw_tick);
    EXPECT_EQ(quick.armed, 1);
    EXPECT_EQ(quick.pot, 500);
    EXPECT_EQ(t.take(0), "");
    EXPECT_EQ(t.credits("Alice"), 0);
}

TEST(QuickAudit, Option17NoWritesNoEntry) {
    testing_support::TestBoard t(
        4, testing_support::set_option(testing_support::plain_messages(), 17, "NO"));
    t.start_lumbola();
    t.add_user({"Alice"});
    t.logon(0, {"Alice"});
    t.take(0);
    quick.pot = 200;
    t.board().call(-1, 0, [] { draw_and_award(); });
    for (const auto& s : t.audit_summaries())
        EXPECT_NE(s, "Quick Lumbola was won.");
    // The balance shows that the award itself took place, so the absent audit entry is not due to
    // a draw that failed.
    EXPECT_EQ(t.credits("Alice"), 1200);
}

// A gap is the fixed 1800 seconds up to the arming tick plus a random delay, so the limits stand
// for delays of 1 to 899 seconds. Two callers are enough for a draw, so no retry lengthens a gap.
// Six awards need at most 6 * 2699 = 16194 seconds, within the 20000 allowed.
TEST_F(QuickFixture, TwoAwardsAtFirstAttemptLieBetween1801And2699SecondsApart) {
    on_line(0, "Alice", "USER");
    on_line(1, "Bob", "USER");
    std::vector<int64_t> award_times;
    // An award is the armed draw falling back to rest.
    for (int s = 0; s < 20000 && award_times.size() < 6; ++s) {
        // The flag is read before each step of one second, so an award is dated to the second it
        // happens.
        const int16_t armed_before = quick.armed;
        t.advance(1);
        if (armed_before == 1 && quick.armed == 0)
            award_times.push_back(t.clock().calendar_ms() / 1000);
    }
    // Without this check the loop below could pass with no gap to compare.
    ASSERT_GE(award_times.size(), 3u);
    for (std::size_t i = 1; i < award_times.size(); ++i) {
        EXPECT_GE(award_times[i] - award_times[i - 1], 1801);
        EXPECT_LE(award_times[i] - award_times[i - 1], 2699);
    }
}

TEST_F(QuickFixture, AFixedSeedDrawsAKnownCallerEvenly) {
    // Among 3 callers the draw is r / 10922, r drawn again at 32766 or 32767:
    // seed 49768 draws 32766 then 7918, seed 25449 draws 10922, seed 24319
    // 21844. The classic r * 3 / 32768 would pick Carol, Alice and Bob.
    on_line(0, "Alice", "USER");
    on_line(1, "Bob", "USER");
    on_line(2, "Carol", "USER");
    struct Case {
        unsigned seed;
        const char* winner;
    };
    for (const Case& c : {Case{49768, "Alice"}, Case{25449, "Bob"}, Case{24319, "Carol"}}) {
        // Seeding again for each case keeps it independent of how many values the previous award
        // used up.
        seed_random(c.seed);
        t.board().call(-1, 0, [] { draw_and_award(); });
        EXPECT_STREQ(quick.winner_id, c.winner) << "seed " << c.seed;
    }
}

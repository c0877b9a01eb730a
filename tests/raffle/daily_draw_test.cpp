// The daily cleanup: countdown, draw, payout, reset and its audit trail.
#include "accounts/account_layout.h"
#include "frame/module.h"
#include "plain_messages.h"
#include "player_entry.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using testing_support::Caller;
using testing_support::change_settings;
using testing_support::plain_messages;
using testing_support::player_entry;
using testing_support::set_option;
using testing_support::stored_settings;
using testing_support::TestBoard;

namespace {

// Replaces the whole file. The first record is not an entry, so n ids make n + 1 records, and an
// empty list still leaves one.
void set_entries(TestBoard& t, const std::vector<std::string>& ids) {
    std::vector<board::records::Record> recs{player_entry("Counter")};
    for (const auto& id : ids)
        recs.push_back(player_entry(id));
    t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH, recs);
}

// Counts the leading "Counter" record too: two entries give 3, and a raffle that has been cleared
// gives 1.
std::size_t player_records(TestBoard& t) {
    return t.board().store().dump_records("QUENDPLY.DAT").size();
}

// The three callers start with 0 credits and 10 days; the balances expected in the tests build on
// these figures. The messages are a constructor argument because the board takes them when it is
// built, before SetUp starts Lumbola.
struct Draw : ::testing::Test {
    explicit Draw(const std::string& messages = plain_messages()) : t(4, messages) {}
    void SetUp() override {
        t.start_lumbola();
        for (const char* id : {"Alice", "Bob", "Carol"})
            t.add_user({id, 0, 10});
    }
    TestBoard t;
};

}  // namespace

// An ordinary day: the countdown drops by one, nobody is drawn and both entries are kept for the
// next cleanup. The total of 1000 is two entries at 500 each.
TEST_F(Draw, CountdownWithoutDrawAuditsEveryStep) {
    set_entries(t, {"Alice", "Bob"});
    t.board().daily_cleanup();
    EXPECT_EQ(t.audit_details(), (std::vector<std::string>{
                                     "Lumbola event started.",
                                     "There are 2 people in this Raffle so far!",
                                     "LM Days left for the draw : 6",
                                     "Total Lumbola collected : 1000",
                                     "Lumbola Event completed.",
                                 }));
    // The unary plus hands the macro a promoted copy instead of a reference to the record's field,
    // and makes a character-sized number print as a number.
    EXPECT_EQ(+stored_settings(t).DBDAY, 6);
    EXPECT_EQ(player_records(t), 3u);
}

// A countdown of 1 runs out in this cleanup. The jackpot goes to one of the two, then DBJP
// restarts from DBSTJP, DBDAY from DBRESET, and the entries are removed, while DBAWON keeps the
// amount paid.
TEST_F(Draw, DrawDayPaysTheJackpotAndStartsANewRaffle) {
    change_settings(t, [](SettingsRecord& s) {
        s.DBDAY = 1;
        s.DBJP = 12345;
        s.DBSTJP = 777;
        s.DBRESET = 5;
        std::strcpy(s.DBWON, "Credits");
    });
    set_entries(t, {"Alice", "Bob"});
    t.board().daily_cleanup();
    SettingsRecord s = stored_settings(t);
    const std::string winner = s.DBWIN;
    ASSERT_TRUE(winner == "Alice" || winner == "Bob") << winner;
    EXPECT_EQ(t.credits(winner), 12345);
    EXPECT_EQ(t.credits(winner == "Alice" ? "Bob" : "Alice"), 0);
    EXPECT_EQ(+s.DBAWON, 12345);
    EXPECT_EQ(+s.DBINFO, 1);
    EXPECT_STREQ(s.DBWON1, "Credits");
    EXPECT_EQ(+s.DBJP, 777);
    EXPECT_EQ(+s.DBDAY, 5);
    EXPECT_EQ(player_records(t), 1u);
    auto details = t.audit_details();
    // The full list also fixes the order: the days left and the total come after the reset, so
    // they show 5 and 0 rather than the figures of the raffle just drawn.
    EXPECT_EQ(details, (std::vector<std::string>{
                           "Lumbola event started.",
                           "There are 2 people in this Raffle so far!",
                           winner + " won this Lumbola",
                           "LM Days left for the draw : 5",
                           "Total Lumbola collected : 0",
                           "Lumbola Event completed.",
                       }));
}

struct ResetCase {
    std::vector<std::string> entries;
    uint8_t day;
};

class DrawReset : public Draw, public ::testing::WithParamInterface<ResetCase> {};

// A draw that falls due with no entry or one entry names nobody and leaves the 5000 in the
// jackpot. The countdown still restarts at 3 and a lone entry is removed all the same, so it does
// not carry over into the next raffle.
TEST_P(DrawReset, FewerThanTwoEntriesKeepTheJackpot) {
    change_settings(t, [](SettingsRecord& s) {
        s.DBDAY = GetParam().day;
        s.DBJP = 5000;
        s.DBRESET = 3;
    });
    set_entries(t, GetParam().entries);
    t.board().daily_cleanup();
    SettingsRecord s = stored_settings(t);
    EXPECT_EQ(+s.DBJP, 5000);
    EXPECT_EQ(+s.DBDAY, 3);
    EXPECT_STREQ(s.DBWIN, "Nobody");
    EXPECT_EQ(player_records(t), 1u);
    auto d = t.audit_details();
    EXPECT_NE(std::find(d.begin(), d.end(), "There were not enough people in the draw!"), d.end());
}

// A countdown found at 0 holds the draw now rather than 255 days away.
INSTANTIATE_TEST_SUITE_P(Entries, DrawReset,
                         ::testing::Values(ResetCase{{}, 1}, ResetCase{{"Alice"}, 1},
                                           ResetCase{{"Alice"}, 0}));

// Since DBRESET is 0 too, the countdown ends at 0 again, which makes the next cleanup a draw day
// as well.
TEST_F(Draw, DayZeroWithEntriesDrawsNow) {
    change_settings(t, [](SettingsRecord& s) {
        s.DBDAY = 0;
        s.DBRESET = 0;
    });
    set_entries(t, {"Alice", "Bob"});
    t.board().daily_cleanup();
    EXPECT_NE(std::string(stored_settings(t).DBWIN), "Nobody");
    EXPECT_EQ(+stored_settings(t).DBDAY, 0);
}

TEST_F(Draw, DaysJackpotReachesAnOnLineWinnerAndSurvivesLogoff) {
    change_settings(t, [](SettingsRecord& s) {
        s.DBDAY = 1;
        s.DBDAYCRED = 1;
        s.DBJP = 40;
    });
    // Two entries of one caller meet the minimum of two and still make the winner certain.
    set_entries(t, {"Alice", "Alice"});
    t.logon(0, {"Alice"});
    t.board().daily_cleanup();
    // DBDAYCRED = 1 pays the jackpot as days: 10 + 40 = 50. The on-line account must show them at
    // once, and the stored account must still have them after the caller leaves.
    EXPECT_EQ(t.board().channels().at(0).account.days, 50);
    t.logoff(0);
    EXPECT_EQ(t.account("Alice").days, 50);
}

// 10 + 70000 days do not fit in 16 bits and would wrap to 4474, so the payout has to stop at the
// largest value.
TEST_F(Draw, DaysJackpotStopsAt65535) {
    change_settings(t, [](SettingsRecord& s) {
        s.DBDAY = 1;
        s.DBDAYCRED = 1;
        s.DBJP = 70000;
    });
    set_entries(t, {"Bob", "Bob"});
    t.board().daily_cleanup();
    EXPECT_EQ(t.account("Bob").days, 65535);
}

// The name on an entry need not belong to an account any more. The draw still records it as the
// winner, and the unpaid days are put in the audit trail.
TEST_F(Draw, DaysWinnerWithoutAccountIsAudited) {
    change_settings(t, [](SettingsRecord& s) {
        s.DBDAY = 1;
        s.DBDAYCRED = 1;
        s.DBJP = 9;
    });
    set_entries(t, {"Ghost", "Ghost"});
    t.board().daily_cleanup();
    EXPECT_STREQ(stored_settings(t).DBWIN, "Ghost");
    auto d = t.audit_details();
    EXPECT_NE(std::find(d.begin(), d.end(), "Ghost won 9 days but has no account."), d.end());
}

// 70000 entries at 32000 make 2,240,000,000, past the signed 32-bit limit of 2,147,483,647; a
// 32-bit total would show as -2054967296. The countdown is left alone so that no draw clears the
// entries before they are added up.
TEST_F(Draw, CollectedTotalIsNeverNegative) {
    change_settings(t, [](SettingsRecord& s) { s.DBCOST = 32000; });
    set_entries(t, std::vector<std::string>(70000, "Alice"));
    t.board().daily_cleanup();
    auto d = t.audit_details();
    EXPECT_NE(std::find(d.begin(), d.end(), "Total Lumbola collected : 2240000000"), d.end());
}

// Both options have to be changed in the messages before the base builds its board from them.
class DrawQuiet : public Draw {
  public:
    DrawQuiet() : Draw(set_option(set_option(plain_messages(), 16, "NO"), 15, "NO")) {}
};

// Of the five lines of an ordinary day, the start, the total and the completion drop out; the
// number of people and the days left are still written.
TEST_F(DrawQuiet, Options15And16NoLeaveTheirEntriesOut) {
    set_entries(t, {"Alice"});
    t.board().daily_cleanup();
    EXPECT_EQ(t.audit_details(), (std::vector<std::string>{
                                     "There are 1 people in this Raffle so far!",
                                     "LM Days left for the draw : 6",
                                 }));
}

// Runs many draws over a fixed set of entries and returns how often each
// entry position won.
std::vector<int> draw_counts(TestBoard& t, const std::vector<std::string>& ids, int runs) {
    // Wins are counted by name, so the ids must be distinct: a name listed twice would report its
    // holder's full total at both positions.
    std::map<std::string, int> wins;
    // Seeded once for all runs, so they differ from each other but the whole series repeats
    // exactly.
    seed_random(12345);
    for (int i = 0; i < runs; ++i) {
        // Each draw resets the countdown and removes the entries, so both are put back before
        // every run.
        change_settings(t, [](SettingsRecord& s) { s.DBDAY = 1; });
        set_entries(t, ids);
        t.board().daily_cleanup();
        wins[stored_settings(t).DBWIN]++;
    }
    std::vector<int> out;
    // An id that never won is not in the map yet, and the lookup then yields 0.
    for (const auto& id : ids)
        out.push_back(wins[id]);
    return out;
}

TEST_F(Draw, AFixedSeedDrawsAKnownWinner) {
    // The draw's index is the even draw random_index(entries), whose values
    // for these seeds are checked in even_draw_test: seed 5 picks 5 of 10,
    // 582 of 1000 and 23493 of 40000; seed 99 picks 8 of 10 and, its first
    // value 28592 lying past the last whole run, 6333 of 24576.
    struct Case {
        unsigned seed;
        int entries;
        int winner;  // its index among the entries
    };
    // These indices come from cutting the 32768 values into equal runs: for 1000 entries a run is
    // 32 long and 18655 / 32 gives 582. random_below_wide scales instead and gives 569 for the
    // same seed, so the two sets of expected values are not interchangeable.
    for (const Case& c : {Case{5, 10, 5}, Case{5, 1000, 582}, Case{5, 40000, 23493},
                          Case{99, 10, 8}, Case{99, 24576, 6333}}) {
        std::vector<std::string> ids(static_cast<std::size_t>(c.entries), "Alice");
        // Bob holds just the expected position, so his name as the winner proves the exact index.
        ids[static_cast<std::size_t>(c.winner)] = "Bob";
        change_settings(t, [](SettingsRecord& s) { s.DBDAY = 1; });
        set_entries(t, ids);
        // Seeded last, right before the cleanup, so the draw starts from the first value of the
        // seed whatever the preparation does.
        seed_random(c.seed);
        t.board().daily_cleanup();
        EXPECT_STREQ(stored_settings(t).DBWIN, "Bob") << "seed " << c.seed << ", " << c.entries;
    }
}

TEST_F(Draw, EveryEntryOfTenWinsAboutATenthOfTheTime) {
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) {
        ids.push_back("U" + std::to_string(i) + "xx");
        t.add_user({ids.back()});
    }
    const int runs = 1000;
    auto counts = draw_counts(t, ids, runs);
    double chi2 = 0;
    // Each position should win 100 times. A count of 120 adds 20 * 20 / 100 = 4, and a position
    // that never won would add 100 and fail the limit on its own.
    for (int c : counts)
        chi2 += std::pow(c - runs / 10.0, 2) / (runs / 10.0);
    EXPECT_LT(chi2, 27.9);  // chi-square, 9 degrees of freedom, p = 0.001
    EXPECT_GT(counts.front(), 0);
    EXPECT_GT(counts.back(), 0);
}

// Alice's entries are at positions 0, 2 and 7, so her share must follow the number of entries, not
// their being side by side.
TEST_F(Draw, AHolderOfThreeEntriesInTenWinsAboutThreeTenths) {
    std::vector<std::string> ids = {"Alice", "Bob", "Alice", "Bob", "Bob",
                                    "Bob",   "Bob", "Alice", "Bob", "Bob"};
    const int runs = 1000;
    seed_random(777);
    int alice = 0;
    for (int i = 0; i < runs; ++i) {
        change_settings(t, [](SettingsRecord& s) { s.DBDAY = 1; });
        set_entries(t, ids);
        t.board().daily_cleanup();
        alice += std::string(stored_settings(t).DBWIN) == "Alice";
    }
    const double expected = runs * 0.3, var = runs * 0.3 * 0.7;
    // The standard deviation is the root of 210, about 14.5, so four of them allow 243 to 357 wins
    // around the expected 300.
    EXPECT_LT(std::abs(alice - expected), 4 * std::sqrt(var));
}

TEST_F(Draw, InALargeRaffleTheLastEntriesCanWin) {
    // 40,000 entries: the classic 32-bit formula could never pick the last ones.
    std::vector<std::string> ids(40000, "Alice");
    for (int i = 36000; i < 40000; ++i)
        ids[static_cast<std::size_t>(i)] = "Bob";
    int bob = 0;
    seed_random(4242);
    for (int i = 0; i < 40; ++i) {
        change_settings(t, [](SettingsRecord& s) { s.DBDAY = 1; });
        set_entries(t, ids);
        t.board().daily_cleanup();
        bob += std::string(stored_settings(t).DBWIN) == "Bob";
    }
    EXPECT_GT(bob, 0);  // a tenth of the entries: about 4 of 40
    // With a mean of 4 and a deviation of about 1.9, 15 wins would lie far outside chance and mean
    // that the end of the list is favoured.
    EXPECT_LT(bob, 15);
}

TEST(WideRandom, ReachesEveryIndexOfALargeRange) {
    // r * n / 32768 can reach only 32768 of 40000 indices; the wide draw
    // reaches them all.
    testing_support::StandaloneHost host;
    seed_random(99);
    // Only the first 100 indices are counted; with 40000 indices and a million draws each should
    // come up about 25 times. Scaling a single 15-bit value would skip some of them: 4 gives index
    // 4 and 5 gives 6, so 5 would stay at zero.
    std::vector<int> hits(100, 0);
    for (int i = 0; i < 1000000; ++i) {
        int64_t v = random_below_wide(40000);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 40000);
        if (v < 100) ++hits[static_cast<std::size_t>(v)];
    }
    for (int h : hits)
        EXPECT_GT(h, 0);
}

TEST(WideRandom, DrawsTheKnownValuesOfFixedSeeds) {
    testing_support::StandaloneHost host;
    // The generator itself: seed 5 starts 18655, 8457, 10616, 31877.
    seed_random(5);
    // An assertion that stops the test, since the values below mean nothing if the generator's own
    // sequence differs.
    for (int first : {18655, 8457, 10616, 31877})
        ASSERT_EQ(next_random(), first);
    // Up to 32768 the value is 18655 * n / 32768 (569 of 1000, where
    // 18655 % 1000 would be 655); beyond, the four draws of 15 bits make one
    // 60-bit number, taken modulo n.
    struct Case {
        unsigned seed;
        int64_t n;
        int64_t value;
    };
    // 32768 is the last n served by one draw, and there the value is the draw itself. For 40000
    // the first draw is the highest part: 18655 * 32768 + 8457 leaves 15497 modulo 40000, adding
    // 10616 the same way leaves 16312, and 31877 then leaves 23493.
    const Case cases[] = {
        {5, 1, 0},
        {5, 2, 1},
        {5, 10, 5},
        {5, 1000, 569},
        {5, 32768, 18655},
        {5, 40000, 23493},
        {5, 1000000000, 299663493},
        {99, 10, 8},
        {99, 1000, 872},
        {99, 32768, 28592},
        {99, 40000, 24104},
        {99, 1000000000, 506064104},
    };
    for (const Case& c : cases) {
        seed_random(c.seed);
        EXPECT_EQ(random_below_wide(c.n), c.value) << "seed " << c.seed << ", n " << c.n;
    }
}

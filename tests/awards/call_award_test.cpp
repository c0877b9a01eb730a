// The two Call Award countdowns.
#include "accounts/account_layout.h"
#include "awards/awards.h"
#include "frame/module.h"
#include "plain_messages.h"
#include "test_board.h"

#include <gtest/gtest.h>

using testing_support::Caller;
using testing_support::change_settings;
using testing_support::plain_messages;
using testing_support::stored_settings;
using testing_support::TestBoard;

namespace {

// Starts each test from the default settings, where both countdowns are -1, so a set takes part
// only once a test changes it. Alice has no credits, 10 days and the default set key USER; Sysop
// also holds SYSOP, the default exempt key.
struct Award : ::testing::Test {
    Award() : t(4, testing_support::set_option(plain_messages(), 13, "NO")) {}
    void SetUp() override {
        t.start_lumbola();
        t.add_user({"Alice", 0, 10, "USER"});
        t.add_user({"Sysop", 0, 10, "USER,SYSOP"});
    }
    // Logs the user on and off at line 0, returning the logon's output.
    std::string visit(const char* id) {
        t.logon(0, {id});
        std::string out = t.take(0);
        t.logoff(0);
        // Logoff output is drained so that it cannot show up in the next visit's result.
        t.take(0);
        return out;
    }
    TestBoard t;
};

}  // namespace

// A countdown already at 0 pays without being lowered first. With a spread of 0 the restart is
// exactly the fixed part, 10.
TEST_F(Award, DueCountdownPaysAtTheNextQualifyingLogon) {
    change_settings(t, [](SettingsRecord& s) {
        s.DDAC1 = 0;
        s.DDRE1 = 10;
        s.DDRC1 = 0;
        s.DDAA1 = 250;
    });
    EXPECT_EQ(visit("Alice"), "<20 1|250|Credits>");
    EXPECT_EQ(t.credits("Alice"), 250);
    EXPECT_EQ(+stored_settings(t).DDAC1, 10);
    EXPECT_EQ(t.audit_details().back(), "Alice won 250 Credits today!");
    EXPECT_EQ(t.audit_summaries().back(), "Call Award was won.");
}

// From 2, the first visit only lowers the count to 1; the second brings it to 0 and pays at once,
// taking Alice from 10 to 15 days. The first figure in the message rises with her visits.
TEST_F(Award, CountdownOfOnePaysAtThatLogon) {
    change_settings(t, [](SettingsRecord& s) {
        s.DDAC2 = 2;
        s.DDRE2 = 0;
        s.DDRC2 = 0;
        s.DDAA2 = 5;
        s.DDAW2 = 1;
    });
    EXPECT_EQ(visit("Alice"), "");
    EXPECT_EQ(+stored_settings(t).DDAC2, 1);
    EXPECT_EQ(visit("Alice"), "<21 2|5|Days>");
    EXPECT_EQ(t.account("Alice").days, 15);
    // A restart value of 0 leaves the set due: every logon pays.
    EXPECT_EQ(visit("Alice"), "<21 3|5|Days>");
    EXPECT_EQ(+stored_settings(t).DDAC2, 0);
}

// Counting must not push a switched-off set further down: -7 stays -7, not -8.
TEST_F(Award, NegativeCountdownNeverChanges) {
    change_settings(t, [](SettingsRecord& s) { s.DDAC1 = -7; });
    visit("Alice");
    EXPECT_EQ(+stored_settings(t).DDAC1, -7);
}

// Sysop holds both USER and SYSOP, so the exemption has to win. The due award is not used up and
// stays at 0 for a later caller.
TEST_F(Award, ExemptKeyBeatsTheSetKey) {
    change_settings(t, [](SettingsRecord& s) { s.DDAC1 = 0; });
    EXPECT_EQ(visit("Sysop"), "");
    EXPECT_EQ(+stored_settings(t).DDAC1, 0);
}

// The sets are judged independently: one is already due and the other falls from 1 to 0 at this
// logon. Set 1 pays first, which fixes the order of both the messages and the audit entries.
TEST_F(Award, BothSetsCanPayAtOneLogon) {
    change_settings(t, [](SettingsRecord& s) {
        s.DDAC1 = 0;
        s.DDAC2 = 1;
        s.DDAA1 = 1;
        s.DDAA2 = 2;
    });
    EXPECT_EQ(visit("Alice"), "<20 1|1|Credits><21 1|2|Credits>");
    auto d = t.audit_details();
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d[d.size() - 2], "Alice won 1 Credits today!");
    EXPECT_EQ(d.back(), "Alice won 2 Credits today!");
}

// Alice lacks GOLD, so her visit must not lower the count; had it counted, 2 would be stored.
TEST_F(Award, SetKeyIsNeeded) {
    change_settings(t, [](SettingsRecord& s) {
        s.DDAC1 = 3;
        std::strcpy(s.DDKE1, "GOLD");
    });
    visit("Alice");
    EXPECT_EQ(+stored_settings(t).DDAC1, 3);
}

// Being refused entry does not keep a caller out of the Call Award. DBINFO is set as well, to show
// that a refused winner is not told of the raffle win and the notice stays pending.
TEST_F(Award, RefusedUserStillCountsAndWins) {
    t.add_user({"Blocked", 0, 10, "USER,BLOCKED"});
    change_settings(t, [](SettingsRecord& s) {
        s.DDAC1 = 0;
        std::strcpy(s.DBWIN, "Blocked");
        s.DBINFO = 1;
    });
    const std::string out = visit("Blocked");
    // The refusal text goes out together with the award message.
    EXPECT_EQ(out, "Your key has been blocked!  Talk to the Sysop about it...<20 1|3600|Credits>");
    EXPECT_EQ(+stored_settings(t).DBINFO, 1);
}

// 65530 plus 100 is 65630, which would wrap to 94 in the 16-bit days field.
TEST_F(Award, DaysAwardStopsAt65535) {
    t.add_user({"Rich", 0, 65530, "USER"});
    change_settings(t, [](SettingsRecord& s) {
        s.DDAC1 = 0;
        s.DDAW1 = 1;
        s.DDAA1 = 100;
    });
    visit("Rich");
    EXPECT_EQ(t.account("Rich").days, 65535);
}

TEST(CountdownRestart, LargeSpreadsStayWithinTheirBounds) {
    testing_support::StandaloneHost host;
    seed_random(1);
    // Starting from the opposite ends lets the first draw set both marks.
    int32_t low = COUNTDOWN_MAX, high = 0;
    for (int i = 0; i < 20000; ++i) {
        int32_t v = restart_countdown(1000, 2000000000);
        ASSERT_GE(v, 1000);
        ASSERT_LE(v, COUNTDOWN_MAX);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // About a tenth of an even spread lies below this mark, some 2000 of the 20000 draws, so a
    // miss means the draw does not cover the range.
    EXPECT_LT(low, 200000000);  // spread over the whole range
    EXPECT_GT(high, 1800000000);
    // With the base already at the limit, no random part may carry the result past it.
    EXPECT_EQ(restart_countdown(COUNTDOWN_MAX, 1000), COUNTDOWN_MAX);
}

TEST(CountdownRestart, GivesTheKnownValuesOfAFixedSeed) {
    testing_support::StandaloneHost host;
    // Seed 3 draws 17747 first: base + 17747 * spread / 32768 up to a spread
    // of 32768, the 60-bit wide draw modulo the spread beyond, and never more
    // than COUNTDOWN_MAX.
    struct Case {
        int32_t base, spread, value;
    };
    // For base 5 and spread 100, 17747 * 100 / 32768 is 54 after truncation, giving 59. A spread
    // of 0 or 1 adds nothing. In the last case 541 would be added, passing the limit, so the
    // result is cut.
    const Case cases[] = {
        {5, 100, 59},
        {1000, 0, 1000},
        {1000, 1, 1000},
        {0, 32768, 17747},
        {7, 32767, 17753},
        {1000, 2000000000, 883294304},
        {1999999990, 1000, COUNTDOWN_MAX},
    };
    for (const Case& c : cases) {
        // Reseeding for each case makes it use the same first draw, whatever cases come before it.
        seed_random(3);
        EXPECT_EQ(restart_countdown(c.base, c.spread), c.value)
            << "base " << c.base << ", spread " << c.spread;
    }
}

// The member menu, the sysop menu, the access check and buying entries.
#include "frame/module.h"
#include "plain_messages.h"
#include "test_board.h"

#include <gtest/gtest.h>

using testing_support::Caller;
using testing_support::change_settings;
using testing_support::plain_messages;
using testing_support::set_option;
using testing_support::TestBoard;

namespace {

// Plays the member and sysop menus line by line and checks the reply, the call result, the stored
// substate and what was charged. The fixture brings a caller into Lumbola and discards the
// greeting, so the next typed line is read as a command. Substate 1 waits for a command, while 0
// makes the next line show the status and return to 1; the sysop menu waits in 2. A result of 1
// keeps the caller inside and 0 lets them leave. This text is the status screen under the default
// settings.
const char* const STATUS = "<36 Nobody| |Nothing Yet|10000|Nothing Yet><38 500|CREDITS><40 7>";

// Starts a four-line board with Lumbola running; the message texts can be replaced to test other
// options.
struct Fixture {
    explicit Fixture(const std::string& messages = plain_messages()) : t(4, messages) {
        t.start_lumbola();
    }
    // Logs the caller on at line 0 and enters Lumbola; the arrival output is dropped.
    void arrive(const Caller& c) {
        t.add_user(c);
        t.logon(0, c);
        // Output is emptied after the logon and again after entering, so a later take returns just
        // the reply to the line under test.
        t.take(0);
        t.enter(0);
        t.take(0);
    }
    // Leaves out the counter record at the head of the file, so an empty raffle gives 0.
    int entries() {
        return static_cast<int>(t.board().store().dump_records("QUENDPLY.DAT").size()) - 1;
    }
    TestBoard t;
};

}  // namespace

TEST(MemberMenu, ArrivalShowsTheStatusWhateverTheLine) {
    Fixture f;
    f.t.add_user({"Alice"});
    f.t.logon(0, {"Alice"});
    f.t.take(0);
    // Enters without the fixture's helper, which would already use up the first line. That line is
    // what this test is about: "E" must show the status and buy nothing.
    f.t.board().enter_module(0, 0);
    EXPECT_EQ(f.t.type(0, "E"), 1);  // the first line is not a command
    EXPECT_EQ(f.t.take(0), STATUS);
    EXPECT_EQ(f.entries(), 0);
    EXPECT_EQ(current_record->substate, 1);
}

// One typed line with the reply, the call result, the substate left behind and the number of
// entries expected afterwards.
struct MenuCase {
    const char* line;
    const char* output;
    int result;
    int substate_after;
    int entries_after;
};

class MemberLine : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MemberLine, FollowsTheStateTable) {
    Fixture f;
    f.arrive({"Alice"});
    const MenuCase& c = GetParam();
    EXPECT_EQ(f.t.type(0, c.line), c.result);
    EXPECT_EQ(f.t.take(0), c.output);
    EXPECT_EQ(f.t.board().channels().at(0).record.substate, c.substate_after);
    EXPECT_EQ(f.entries(), c.entries_after);
}

// The first letter decides, in either case, so "Enter" buys and "exit now" leaves. Other input,
// including an empty line, shows the status again and stays in substate 1. A purchase goes to
// substate 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, MemberLine,
    ::testing::Values(MenuCase{"E", "<34>", 1, 0, 1}, MenuCase{"e", "<34>", 1, 0, 1},
                      MenuCase{"Enter", "<34>", 1, 0, 1}, MenuCase{"x", "<35>", 0, 0, 0},
                      MenuCase{"exit now", "<35>", 0, 0, 0}, MenuCase{"", STATUS, 1, 1, 0},
                      MenuCase{"?", STATUS, 1, 1, 0}, MenuCase{"1", STATUS, 1, 1, 0}));

TEST(MemberMenu, AfterAPurchaseTheNextLineOnlyShowsTheStatus) {
    Fixture f;
    // Without this a second purchase would be refused, and the entry count could not tell a
    // skipped command from a refused one.
    change_settings(f.t, [](SettingsRecord& s) { s.DBMULTI = 1; });
    f.arrive({"Alice"});
    f.t.type(0, "E");
    f.t.take(0);
    f.t.type(0, "E");  // substate 0: shows the status
    EXPECT_EQ(f.entries(), 1);
    f.t.type(0, "E");  // a further E buys again
    EXPECT_EQ(f.entries(), 2);
    // Two entries at 500 use up the 1000 starting credits, so a balance equal to the price is
    // still enough to buy.
    EXPECT_EQ(f.t.credits("Alice"), 0);
}

TEST(MemberMenu, OneEntryPerMemberUnlessMultiIsOn) {
    Fixture f;
    f.arrive({"Alice", 5000});
    f.t.type(0, "E");
    // An empty line uses up the status display that follows a purchase, so the next "E" is read as
    // a command.
    f.t.type(0, "");
    f.t.take(0);
    EXPECT_EQ(f.t.type(0, "E"), 1);
    EXPECT_EQ(f.t.take(0), "<29>");
    EXPECT_EQ(f.t.credits("Alice"), 4500);  // nothing charged the second time
    EXPECT_EQ(f.entries(), 1);
}

TEST(MemberMenu, CreditsShortGivesMessage30) {
    Fixture f;
    // One credit below the price of 500: the purchase must fail as a whole, with neither a charge
    // nor an entry.
    f.arrive({"Alice", 499});
    f.t.type(0, "E");
    EXPECT_EQ(f.t.take(0), "<30 credits>");
    EXPECT_EQ(f.t.credits("Alice"), 499);
    EXPECT_EQ(f.entries(), 0);
}

struct DaysCase {
    uint16_t days;
    const char* output;
    uint16_t days_after;
};

class PayInDays : public ::testing::TestWithParam<DaysCase> {};

// Unlike credits, days must exceed the price: with a price of 5, a balance of 5 is refused and 6
// leaves 1.
TEST_P(PayInDays, NeedsMoreDaysThanThePrice) {
    Fixture f;
    change_settings(f.t, [](SettingsRecord& s) {
        s.DBDAYCRED = 1;
        s.DBCOST = 5;
    });
    f.arrive({"Alice", 0, GetParam().days});
    f.t.type(0, "E");
    EXPECT_EQ(f.t.take(0), GetParam().output);
    EXPECT_EQ(f.t.account("Alice").days, GetParam().days_after);  // the file follows at once
    // Logging off must not put back an older day count, so the stored account is checked again
    // afterwards.
    f.t.logoff(0);
    EXPECT_EQ(f.t.account("Alice").days, GetParam().days_after);
}

INSTANTIATE_TEST_SUITE_P(Days, PayInDays,
                         ::testing::Values(DaysCase{5, "<30 days>", 5}, DaysCase{6, "<34>", 1},
                                           DaysCase{0, "<30 days>", 0}));

// A stored unit value with the status it must show and both balances after one purchase.
struct UnitCase {
    uint8_t day_cred;  // as stored; only 0 and 1 come from the editor
    const char* status;
    int64_t credits_after;
    uint16_t days_after;
};

class PriceUnit : public ::testing::TestWithParam<UnitCase> {};

// The status names the unit the purchase takes: any value but 0 is days.
TEST_P(PriceUnit, ShownIsWhatIsCharged) {
    Fixture f;
    change_settings(f.t, [](SettingsRecord& s) {
        s.DBDAYCRED = GetParam().day_cred;
        s.DBCOST = 5;
    });
    f.arrive({"Alice", 1000, 30});
    // Asking for the status stays in substate 1, so the "E" that follows buys at once.
    f.t.type(0, "?");
    EXPECT_EQ(f.t.take(0), GetParam().status);
    f.t.type(0, "E");
    EXPECT_EQ(f.t.take(0), "<34>");
    EXPECT_EQ(f.t.credits("Alice"), GetParam().credits_after);
    EXPECT_EQ(f.t.account("Alice").days, GetParam().days_after);
}

// The price of 5 comes from just one balance: credits go from 1000 to 995 for 0, and days go from
// 30 to 25 for the other values.
INSTANTIATE_TEST_SUITE_P(
    Stored, PriceUnit,
    ::testing::Values(
        UnitCase{0, "<36 Nobody| |Nothing Yet|10000|Nothing Yet><38 5|CREDITS><40 7>", 995, 30},
        UnitCase{1, "<36 Nobody| |Nothing Yet|10000|Nothing Yet><38 5|DAYS><40 7>", 1000, 25},
        UnitCase{2, "<36 Nobody| |Nothing Yet|10000|Nothing Yet><38 5|DAYS><40 7>", 1000, 25},
        UnitCase{5, "<36 Nobody| |Nothing Yet|10000|Nothing Yet><38 5|DAYS><40 7>", 1000, 25},
        UnitCase{255, "<36 Nobody| |Nothing Yet|10000|Nothing Yet><38 5|DAYS><40 7>", 1000, 25}));

TEST(MemberMenu, FreeEntriesStillRaiseTheJackpotAndHideThePrice) {
    Fixture f;
    change_settings(f.t, [](SettingsRecord& s) { s.DBCHARGE = 0; });
    // With no credits at all the purchase can succeed only if nothing is charged. The jackpot
    // still grows by 50, from 10000 to 10050.
    f.arrive({"Alice", 0});
    f.t.type(0, "?");
    EXPECT_EQ(f.t.take(0), "<36 Nobody| |Nothing Yet|10000|Nothing Yet><40 7>");
    f.t.type(0, "E");
    EXPECT_EQ(f.t.take(0), "<34>");
    EXPECT_EQ(+testing_support::stored_settings(f.t).DBJP, 10050);
}

struct CapCase {
    int32_t jackpot;
    int16_t increase;
    int32_t jackpot_after;
};

class JackpotCap : public ::testing::TestWithParam<CapCase> {};

// Growth stops at the editor's limit; a jackpot stored above it stays.
TEST_P(JackpotCap, OnlyStopsGrowth) {
    Fixture f;
    change_settings(f.t, [](SettingsRecord& s) {
        s.DBJP = GetParam().jackpot;
        s.DBINC = GetParam().increase;
    });
    f.arrive({"Alice"});
    f.t.type(0, "E");
    EXPECT_EQ(+testing_support::stored_settings(f.t).DBJP, GetParam().jackpot_after);
    // The settings in memory must match the stored record, or later displays and purchases would
    // work from another jackpot.
    EXPECT_EQ(+settings.DBJP, GetParam().jackpot_after);
}

// The limit is 1,000,000,000: 999,999,990 + 50 is cut back to it, and 999,999,950 + 50 lands on it
// exactly. Jackpots already above it do not grow, even where adding 32000 would pass the 32-bit
// range, but a negative increase still lowers them.
INSTANTIATE_TEST_SUITE_P(Entries, JackpotCap,
                         ::testing::Values(CapCase{999999990, 50, 1000000000},
                                           CapCase{999999950, 50, 1000000000},
                                           CapCase{1000000000, 50, 1000000000},
                                           CapCase{1500000000, 50, 1500000000},
                                           CapCase{2147483600, 32000, 2147483600},
                                           CapCase{1500000000, -10, 1499999990}));

TEST(MemberMenu, ZeroJackpotAndLastWinShowAsOneBlank) {
    Fixture f;
    change_settings(f.t, [](SettingsRecord& s) {
        // Zero amounts appear as a single blank, which keeps the position of the fields after them
        // in the message.
        s.DBJP = 0;
        s.DBAWON = 0;
        std::strcpy(s.DBWIN, "Bob");
    });
    f.arrive({"Alice"});
    f.t.type(0, "");
    EXPECT_EQ(f.t.take(0), "<36 Bob| |Nothing Yet| |Nothing Yet><38 500|CREDITS><40 7>");
}

TEST(MemberMenu, StoredTextsWithoutTerminatorStayInTheirFields) {
    Fixture f;
    change_settings(f.t, [](SettingsRecord& s) {
        // Fills the whole field and leaves no terminating zero, so a plain string read would run
        // on into the next field. The output must stop at 30 and 60 characters, the field sizes.
        std::memset(s.DBWIN, 'W', sizeof s.DBWIN);
        std::memset(s.DBWON1, 'P', sizeof s.DBWON1);
    });
    f.arrive({"Alice"});
    f.t.type(0, "");
    std::string out = f.t.take(0);
    EXPECT_NE(out.find("<36 " + std::string(30, 'W') + "| |" + std::string(60, 'P') + "|"),
              std::string::npos);
}

// The caller's keys and two option values, with the expected decision; the text is compared only
// for a refusal.
struct GateCase {
    const char* keys;
    const char* option5;
    const char* option12;
    bool refused;
    const char* text;
};

class AccessGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(AccessGate, RefusesBlockedAndNonPayingMembers) {
    const GateCase& c = GetParam();
    Fixture f(set_option(set_option(plain_messages(), 5, c.option5), 12, c.option12));
    f.arrive({"Alice", 1000, 30, c.keys});  // arrival shows the status to everybody
    const int16_t result = f.t.type(0, "E");
    const std::string out = f.t.take(0);
    if (c.refused) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, c.text);
        // A refusal returns 0 and sets the substate back to 0, so nothing remains of the command
        // state the arrival had set.
        EXPECT_EQ(f.t.board().channels().at(0).record.substate, 0);
        EXPECT_EQ(f.entries(), 0);
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, "<34>");
    }
}

const char* const BLOCKED = "Your key has been blocked!  Talk to the Sysop about it...";
const char* const PAYING = "Lumbola is for paying members only!";

// BLOCKED refuses only while option 5 is YES, and its text comes first when DEMO is held as well.
// DEMO alone is refused unless option 12 is YES or the caller also holds PAYING.
INSTANTIATE_TEST_SUITE_P(Keys, AccessGate,
                         ::testing::Values(GateCase{"USER,BLOCKED", "YES", "NO", true, BLOCKED},
                                           GateCase{"USER,BLOCKED", "NO", "NO", false, ""},
                                           GateCase{"USER,BLOCKED,DEMO", "YES", "NO", true,
                                                    BLOCKED},
                                           GateCase{"USER,DEMO", "YES", "NO", true, PAYING},
                                           GateCase{"USER,DEMO", "YES", "YES", false, ""},
                                           GateCase{"USER,DEMO,PAYING", "YES", "NO", false, ""},
                                           GateCase{"USER", "YES", "NO", false, ""},
                                           GateCase{"USER", "YES", "YES", false, ""}));

// One line typed at the sysop menu with the reply, the result and the substate it must leave.
struct SysopCase {
    const char* line;
    const char* output;
    int result;
    int substate_after;
};

class SysopMenu : public ::testing::TestWithParam<SysopCase> {};

TEST_P(SysopMenu, FollowsTheStateTable) {
    Fixture f;
    f.t.add_user({"Sysop", 1000, 30, "USER,SYSOP"});
    f.t.logon(0, {"Sysop"});
    f.t.take(0);
    // The steps are written out here because the output on entering is itself checked: a SYSOP
    // caller gets the menu and not the status.
    f.t.enter(0);
    EXPECT_EQ(f.t.take(0), "<25>");
    const SysopCase& c = GetParam();
    EXPECT_EQ(f.t.type(0, c.line), c.result);
    EXPECT_EQ(f.t.take(0), c.output);
    EXPECT_EQ(f.t.board().channels().at(0).record.substate, c.substate_after);
}

// "1" moves on to the member status in substate 1, and "x" leaves. An empty or unknown choice
// shows the menu again and stays in substate 2.
INSTANTIATE_TEST_SUITE_P(Choices, SysopMenu,
                         ::testing::Values(SysopCase{"1", STATUS, 1, 1},
                                           SysopCase{"x", "<35>", 0, 2},
                                           SysopCase{"", "<25>", 1, 2},
                                           SysopCase{"9", "<25>", 1, 2}));

// Logon news, the winner's notice and the logoff notice.
#include "frame/module.h"
#include "plain_messages.h"
#include "test_board.h"

#include <gtest/gtest.h>

using testing_support::Caller;
using testing_support::change_settings;
using testing_support::plain_messages;
using testing_support::set_option;
using testing_support::stored_settings;
using testing_support::TestBoard;

namespace {

// Stores a past win; info 1 leaves the winner still to be told. The jackpot and the current prize
// text keep their values.
void last_winner(TestBoard& t, const char* id, int32_t amount, uint8_t info) {
    change_settings(t, [&](SettingsRecord& s) {
        std::strcpy(s.DBWIN, id);
        s.DBAWON = amount;
        s.DBINFO = info;
        std::strcpy(s.DBWON1, "Credits");
    });
}

}  // namespace

// One logon: the message options and keys that decide what is shown, the stored win and jackpot,
// and the expected text and DBINFO afterwards. `keys` belongs to Alice, whoever `winner` names.
struct NewsCase {
    const char* name;
    std::string messages;
    const char* keys;
    const char* winner;
    int32_t amount;
    int32_t jackpot;
    const char* output;
    uint8_t info_after;
};

class LogonNews : public ::testing::TestWithParam<NewsCase> {};

// DBINFO starts at 1 in each case, so a 0 afterwards shows that this logon delivered the notice.
TEST_P(LogonNews, ShowsNewsAndTellsTheWinnerOnce) {
    const NewsCase& c = GetParam();
    TestBoard t(4, c.messages);
    t.start_lumbola();
    last_winner(t, c.winner, c.amount, 1);
    change_settings(t, [&](SettingsRecord& s) { s.DBJP = c.jackpot; });
    t.add_user({"Alice", 0, 10, c.keys});
    t.logon(0, {"Alice"});
    EXPECT_EQ(t.take(0), c.output);
    EXPECT_EQ(+stored_settings(t).DBINFO, c.info_after);
}

const std::string plain = plain_messages();
// Message 31 is the news while DBWIN is "Nobody", 32 the news after a win and 39 the winner's own
// notice. A stored "alice" still matches Alice, so case does not count. Lacking the news key hides
// the news but not the notice; option 13 at NO or a refusal hides both and leaves DBINFO at 1 for
// a later logon.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogonNews,
    ::testing::Values(
        NewsCase{"NoWinnerYet", plain, "USER", "Nobody", 0, 10000, "<31 10000|Nothing Yet>", 1},
        NewsCase{"AfterAWin", plain, "USER", "Bob", 500, 10000,
                 "<32 10000|Nothing Yet|Bob|500|Credits>", 1},
        NewsCase{"ZerosAsBlanks", plain, "USER", "Bob", 0, 0, "<32  |Nothing Yet|Bob| |Credits>",
                 1},
        NewsCase{"WinnerToldOnce", plain, "USER", "alice", 500, 10000,
                 "<32 10000|Nothing Yet|alice|500|Credits><39 500|Credits>", 0},
        NewsCase{"WinnerWithoutNewsKey", plain, "OTHER", "Alice", 500, 10000, "<39 500|Credits>",
                 0},
        NewsCase{"NewsOff", set_option(plain, 13, "NO"), "USER", "Alice", 500, 10000, "", 1},
        NewsCase{"RefusedSeesNothing", plain, "USER,BLOCKED", "Alice", 500, 10000, "", 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LogonNews, TheNoticeComesOnlyOnce) {
    TestBoard t(4, plain_messages());
    t.start_lumbola();
    last_winner(t, "Alice", 500, 1);
    t.add_user({"Alice"});
    t.logon(0, {"Alice"});
    EXPECT_NE(t.take(0).find("<39 "), std::string::npos);
    t.logoff(0);
    // Empties the logoff text so that the last check sees the second logon alone.
    t.take(0);
    t.logon(0, {"Alice"});
    EXPECT_EQ(t.take(0).find("<39 "), std::string::npos);
}

struct LogoffCase {
    const char* name;
    std::string messages;
    const char* keys;
    const char* output;
};

class LogoffNotice : public ::testing::TestWithParam<LogoffCase> {};

TEST_P(LogoffNotice, GoesToHoldersOfTheNewsKeyWhoMayPlay) {
    const LogoffCase& c = GetParam();
    TestBoard t(4, c.messages);
    t.start_lumbola();
    t.add_user({"Alice", 0, 10, c.keys});
    t.logon(0, {"Alice"});
    // Clears the logon news so that only the logoff output is compared.
    t.take(0);
    t.logoff(0);
    EXPECT_EQ(t.take(0), c.output);
}

// The notice needs option 14, the news key and no refusal; each case after the first takes away
// one of them.
INSTANTIATE_TEST_SUITE_P(Cases, LogoffNotice,
                         ::testing::Values(LogoffCase{"Shown", plain, "USER", "<33>"},
                                           LogoffCase{"OptionOff", set_option(plain, 14, "NO"),
                                                      "USER", ""},
                                           LogoffCase{"NoNewsKey", plain, "OTHER", ""},
                                           LogoffCase{"Refused", plain, "USER,BLOCKED", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// What one caller leaves on a line never reaches the next one: the module's
// area, where an entry is built, and the window the last caller reported.
#include "frame/module.h"
#include "plain_messages.h"
#include "store/players.h"
#include "test_board.h"
#include "virtual_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using testing_support::TestBoard;

namespace {

const testing_support::Caller kSysop{"TheSysopOfThisBoard", 1000, 30, "USER,SYSOP"};
const testing_support::Caller kMember{"Al"};

struct LineHandedOn : ::testing::Test {
    LineHandedOn() : t(4, testing_support::plain_messages()) {
        t.start_lumbola();
        t.add_user(kSysop);
        t.add_user(kMember);
    }
    // The sysop on line 0 at Lumbola's sysop menu.
    void sysop_at_menu() {
        t.logon(0, kSysop);
        t.enter(0);
        t.take(0);
    }
    TestBoard t;
};

TEST_F(LineHandedOn, AnEntryHoldsNothingOfTheSysopsUnsavedEdits) {
    sysop_at_menu();
    t.type(0, "2");  // the Prize Editor
    ASSERT_TRUE(t.board().in_form(0));
    t.board().form_input(0, std::string(7, '\t') + "\x1b[F" + std::string(8, '\x7f') + "7531");
    t.logoff(0);                    // hung up without saving
    t.board().new_caller(0, true);  // as the server does for the next connection

    t.logon(0, kMember);
    t.enter(0);
    t.take(0);
    ASSERT_EQ(t.type(0, "E"), 1);
    const auto records = t.board().store().dump_records(PLAYER_FILE_NAME);
    ASSERT_EQ(records.size(), 2u);  // the Counter record and the entry
    const auto& entry = records.back();
    ASSERT_EQ(entry.size(), sizeof(PlayerRecord));
    const std::size_t id_end = std::strlen(kMember.user_id.c_str()) + 1;
    ASSERT_EQ(std::memcmp(entry.data(), kMember.user_id.c_str(), id_end), 0);
    const auto written = std::find_if(entry.begin() + static_cast<std::ptrdiff_t>(id_end),
                                      entry.end(), [](std::uint8_t b) { return b != 0; });
    const auto first_written = static_cast<std::size_t>(written - entry.begin());
    EXPECT_EQ(first_written, entry.size()) << "a byte of the caller before at this offset";
}

TEST_F(LineHandedOn, TheNextCallerGetsTheStandardWindow) {
    t.logon(0, kMember);
    t.board().form_resize(0, 20, 5);  // the caller reported 20 x 5 (NAWS)
    t.logoff(0);
    t.board().new_caller(0, true);

    sysop_at_menu();  // this caller reports no window size
    testing_support::VirtualScreen screen;
    screen.feed(t.type(0, "2") == 1 ? t.take(0) : std::string());
    ASSERT_TRUE(t.board().in_form(0));
    EXPECT_EQ(t.board().channels().at(0).width, 80);
    EXPECT_EQ(t.board().channels().at(0).height, 24);
    EXPECT_EQ(screen.row(23).rfind("Prize Editor", 0), 0u) << screen.row(23);
}

}  // namespace

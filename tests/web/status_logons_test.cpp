// The logons per hour of the status page, as the board's thread keeps them:
// counted at each logon, read again from board.db when the board opens, a
// week and a day kept, and nothing of a call that was rolled back.
#include "host/logon_hours.h"
#include "host/logon_log.h"
#include "test_board.h"

#include <gtest/gtest.h>

using testing_support::TestBoard;

namespace {

// The counts the page shows for the `hours` hours up to and including now's.
std::vector<int> last_hours(TestBoard& t, int hours) {
    const std::time_t now = t.clock().wall_now();
    return t.board().logon_hours().published().current()->per_hour(
        (now / 3600 - (hours - 1)) * 3600, hours);
}

void log_on_and_off(TestBoard& t, int times) {
    for (int i = 0; i < times; ++i) {
        t.logon(0, {"Alice"});
        t.logoff(0);
    }
}

}  // namespace

TEST(StatusLogons, EachLogonIsCountedInItsHourAndARestartReadsTheSameCounts) {
    TestBoard t(2);
    t.add_user({"Alice"});
    EXPECT_EQ(last_hours(t, 3), (std::vector<int>{0, 0, 0}));
    log_on_and_off(t, 3);
    t.advance(2 * 3600);
    log_on_and_off(t, 1);
    const std::vector<int> counted{3, 0, 1};
    EXPECT_EQ(last_hours(t, 3), counted);
    t.restart();
    EXPECT_EQ(last_hours(t, 3), counted) << "board.db's logons counted again at the start";
}

TEST(StatusLogons, AWeekAndADayIsKept) {
    TestBoard t(2);
    t.add_user({"Alice"});
    log_on_and_off(t, 2);
    t.advance(static_cast<int>(board::LOGONS_KEPT_SECONDS) + 3600);
    log_on_and_off(t, 1);
    const int span = static_cast<int>(board::LOGONS_KEPT_SECONDS / 3600) + 2;
    const std::vector<int> counts = last_hours(t, span);
    EXPECT_EQ(counts.front(), 0) << "the first logons are older than the logons kept";
    EXPECT_EQ(counts.back(), 1);
    t.restart();
    EXPECT_EQ(last_hours(t, span), counts) << "board.db keeps as many";
}

TEST(StatusLogons, ALogonOfACallRolledBackIsNotCounted) {
    board::LogonHours hours;
    hours.add(7200);
    hours.after_rollback();
    hours.after_commit(0);
    hours.release(0);
    EXPECT_EQ(hours.published().current()->per_hour(7200, 1), std::vector<int>{0});
    hours.add(7200);
    hours.add(7300);
    hours.after_commit(3);
    hours.release(2);
    EXPECT_EQ(hours.published().current()->per_hour(7200, 1), std::vector<int>{0})
        << "shown before its flush";
    hours.release(3);
    EXPECT_EQ(hours.published().current()->per_hour(3600, 2), (std::vector<int>{0, 2}));
}

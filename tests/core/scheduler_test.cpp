// Module timers on the board's clock.
#include "events/scheduler.h"

#include <gtest/gtest.h>

#include <vector>

using board::events::Scheduler;

namespace {
// Timer routines take no arguments, so they report through this shared list; run_until clears it
// first.
std::vector<int> fired;
void a() {
    fired.push_back(1);
}
void b() {
    fired.push_back(2);
}
void c() {
    fired.push_back(3);
}

std::vector<int> run_until(Scheduler& s, int64_t now) {
    fired.clear();
    while (auto t = s.pop_due(now))
        t->routine();
    return fired;
}
}  // namespace

TEST(Scheduler, RunsTimersInOrderOfDueTimeThenOfScheduling) {
    Scheduler s;
    s.schedule(0, 5, 0, a);
    s.schedule(0, 2, 0, b);
    s.schedule(0, 2, 0, c);
    // Delays are seconds, the clock milliseconds: a delay of 2 set at 0 is due at 2'000, not
    // 1'999. The two that tie fire in scheduling order.
    EXPECT_EQ(run_until(s, 1'999), std::vector<int>{});
    EXPECT_EQ(run_until(s, 2'000), (std::vector<int>{2, 3}));
    EXPECT_EQ(run_until(s, 10'000), std::vector<int>{1});
    EXPECT_EQ(s.size(), 0u);
}

TEST(Scheduler, DelaysBelowOneSecondCountAsOne) {
    Scheduler s;
    s.schedule(500, 0, 0, a);
    // 0 and -7 both count as one second: 500 + 1'000 = 1'500.
    s.schedule(500, -7, 0, b);
    EXPECT_EQ(s.next_due_ms(), 1'500);
    EXPECT_EQ(run_until(s, 1'499), std::vector<int>{});
    EXPECT_EQ(run_until(s, 1'500), (std::vector<int>{1, 2}));
}

TEST(Scheduler, DroppingAnOwnerLeavesTheOthers) {
    Scheduler s;
    s.schedule(0, 1, 0, a);
    s.schedule(0, 1, 1, b);
    // The third argument of schedule is the owner, so only the timer of owner 1 is left.
    s.drop_owner(0);
    EXPECT_EQ(run_until(s, 5'000), std::vector<int>{2});
}

// Board time to real time: a wake-up armed for a board time is never early,
// and a virtual clock never gets ahead by itself.
#include "events/clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono;
using board::events::RealClock;
using board::events::VirtualClock;

TEST(RealClockWait, SleepingTheRealWaitReachesTheBoardTimeAtAnyScale) {
    struct Case {
        double scale;
        int64_t board_ms;  // ahead of now: about 20 ms of real time each
    };
    for (const Case c : {Case{1, 20}, Case{7.5, 150}, Case{1000, 20'000}}) {
        SCOPED_TRACE(c.scale);
        const RealClock clock(c.scale);
        const int64_t due = clock.now_ms() + c.board_ms;
        const auto wait = clock.real_time_until(due);
        ASSERT_TRUE(wait.has_value());
        // Scaled down, plus the microsecond it keeps to spare.
        EXPECT_GT(*wait, nanoseconds::zero());
        EXPECT_LE(*wait, nanoseconds(static_cast<int64_t>(static_cast<double>(c.board_ms) * 1e6 /
                                                          c.scale)) +
                             1001ns);
        std::this_thread::sleep_for(*wait);
        EXPECT_GE(clock.now_ms(), due);
        EXPECT_EQ(clock.real_time_until(due), nanoseconds::zero());
    }
}

TEST(RealClockWait, FarFutureIsCappedAtAYear) {
    const RealClock slow(1e-6);
    const auto wait = slow.real_time_until(int64_t{1} << 50);
    ASSERT_TRUE(wait.has_value());
    EXPECT_LE(*wait, hours(24 * 365));
    EXPECT_GT(*wait, hours(24 * 364));
}

TEST(VirtualClockWait, OnlyWhatIsDueHasARealTime) {
    VirtualClock clock;
    clock.advance_ms(5'000);
    EXPECT_EQ(clock.real_time_until(4'000), nanoseconds::zero());
    EXPECT_EQ(clock.real_time_until(5'000), nanoseconds::zero());
    EXPECT_EQ(clock.real_time_until(5'001), std::nullopt);
}

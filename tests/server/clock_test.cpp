// The board's two time lines: a wake-up armed for a real time is never early,
// a virtual clock never gets ahead by itself, and the calendar runs at its
// scale with its due times found on the real line exactly.
#include "events/clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono;
using board::events::RealClock;
using board::events::VirtualClock;

TEST(RealClockWait, SleepingTheRealWaitReachesTheTimeWhateverTheScale) {
    for (const double scale : {1.0, 7.5, 1000.0}) {
        SCOPED_TRACE(scale);
        const RealClock clock(scale);
        const int64_t due = clock.now_ms() + 20;
        const auto wait = clock.real_time_until(due);
        ASSERT_TRUE(wait.has_value());
        EXPECT_GT(*wait, nanoseconds::zero());
        EXPECT_LE(*wait, milliseconds(20));
        std::this_thread::sleep_for(*wait);
        EXPECT_GE(clock.now_ms(), due);
        EXPECT_EQ(clock.real_time_until(due), nanoseconds::zero());
    }
}

TEST(RealClockWait, FarFutureIsCappedAtAYear) {
    const RealClock clock;
    const auto wait = clock.real_time_until(int64_t{1} << 50);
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

TEST(Calendar, RunsAtTheScaleWhileRealTimeStaysReal) {
    VirtualClock clock(1'000'000, 60);
    clock.advance_ms(30'000);
    EXPECT_EQ(clock.now_ms(), 30'000);
    EXPECT_EQ(clock.calendar_ms(), 1'800'000);
    EXPECT_EQ(clock.wall_now(), 1'000'000 + 1'800);
}

TEST(Calendar, ACalendarTimeFallsDueAtTheFirstRealMillisecondThatReachesIt) {
    for (const double scale : {1.0, 60.0, 1.0 / 3, 7.3, 1e-3, 1e6}) {
        SCOPED_TRACE(scale);
        const VirtualClock clock(0, scale);
        for (const int64_t calendar :
             {int64_t{1}, int64_t{999}, int64_t{86'400'000}, int64_t{604'800'001}}) {
            SCOPED_TRACE(calendar);
            const int64_t real = clock.real_ms_at(calendar);
            EXPECT_GE(clock.calendar_at(real), calendar);
            if (real > 0) {
                EXPECT_LT(clock.calendar_at(real - 1), calendar);
            }
        }
    }
}

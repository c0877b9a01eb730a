// When the server next looks at the daily cleanup: never past a moment at
// which the warning or the cleanup falls due.
#include "server/daily_cleanup.h"

#include <gtest/gtest.h>

#include <cstdlib>

using board::server::cleanup_due;
using board::server::next_daily_check;
using board::server::warning_due;

namespace {

// Local times in UTC, so that the table reads as clock times.
class DailyCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz != nullptr) saved_ = tz;
        had_tz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had_tz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static std::time_t at(int hour, int minute, int second = 0) {
        return kDay + hour * 3600 + minute * 60 + second;
    }
    static constexpr std::time_t kDay = 1767225600;  // 2026-01-01 00:00 UTC

  private:
    std::string saved_;
    bool had_tz_ = false;
};

TEST_F(DailyCheck, NextLookIsTheWarningTheHourOrMidnight) {
    struct Case {
        std::time_t now;
        std::time_t next;
    };
    const Case cases[] = {
        {at(0, 0), at(4, 55)},        // the warning begins
        {at(4, 54, 59), at(4, 55)},   //
        {at(4, 55), at(5, 0)},        // inside the warning: the hour
        {at(4, 59, 59), at(5, 0)},    //
        {at(5, 0), at(24, 0)},        // past the hour: the next day begins
        {at(23, 59, 59), at(24, 0)},  //
        {at(24, 0), at(24 + 4, 55)},  // and then its warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now - kDay);
        EXPECT_EQ(next_daily_check(c.now, 5, 0), c.next);
    }
}

TEST_F(DailyCheck, NoAnswerChangesBeforeTheNextLook) {
    // Minute by minute (both fall due on minute boundaries) through two days,
    // each look taken from the one before: between two looks neither answer
    // moves.
    const int64_t last_day = board::server::local_day(kDay) - 1;
    for (const auto& [hour, minute] : {std::pair{5, 0}, {23, 58}, {0, 0}}) {
        SCOPED_TRACE(hour * 100 + minute);
        std::time_t look = next_daily_check(kDay - 60, hour, minute);
        for (std::time_t t = kDay; t < kDay + 2 * 86400; t += 60) {
            if (look <= t) {
                while (look <= t) {
                    const std::time_t next = next_daily_check(look, hour, minute);
                    ASSERT_GT(next, look);
                    look = next;
                }
                continue;
            }
            ASSERT_EQ(warning_due(t, hour, minute), warning_due(t - 60, hour, minute)) << t - kDay;
            ASSERT_EQ(cleanup_due(t, last_day, hour, minute),
                      cleanup_due(t - 60, last_day, hour, minute))
                << t - kDay;
        }
    }
}

}  // namespace

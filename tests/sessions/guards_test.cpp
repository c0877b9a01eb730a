// The logon throttle and the sign-up limit on their own, driven by times in
// milliseconds of the board's clock.
#include "sessions/logon_throttle.h"
#include "sessions/signup_limit.h"

#include <gtest/gtest.h>

using board::sessions::LogonThrottle;
using board::sessions::SignUpLimit;

namespace {

constexpr int64_t LOCKOUT_MS = 60'000;

struct Throttle : ::testing::Test {
    LogonThrottle throttle{4, LOCKOUT_MS};
    const LogonThrottle::Keys alice{"Alice", "192.0.2.1"};
    // Guesses `n` wrong passwords, each as soon as its turn comes; the time after.
    int64_t fail(const LogonThrottle::Keys& keys, int n, int64_t now) {
        for (int i = 0; i < n; ++i) {
            now = throttle.reserve(keys, now);
            throttle.answered(keys, false, now);
        }
        return now;
    }
};

TEST_F(Throttle, EachFailureSpacesTheNextAnswerFurther) {
    // The first answers come at once; after them, a quarter second doubling.
    EXPECT_EQ(throttle.reserve(alice, 0), 0);
    throttle.answered(alice, false, 0);
    EXPECT_EQ(throttle.reserve(alice, 0), 250);
    throttle.answered(alice, false, 250);
    EXPECT_EQ(throttle.reserve(alice, 250), 750);
    // Guesses from several connections at once wait in a row.
    EXPECT_EQ(throttle.reserve(alice, 250), 1250);
    for (auto [failures, ms] :
         {std::pair{0, 0}, {1, 250}, {2, 500}, {3, 1000}, {5, 4000}, {6, 8000}, {50, 8000}})
        EXPECT_EQ(LogonThrottle::delay_ms(failures), ms) << failures;
}

TEST_F(Throttle, PastTheThresholdLocksOnceThenLifts) {
    int64_t now = fail(alice, 3, 0);
    EXPECT_FALSE(throttle.locked(alice, now));
    now = throttle.reserve(alice, now);
    const LogonThrottle::Locked locked = throttle.answered(alice, false, now);
    EXPECT_TRUE(locked.user_id);
    EXPECT_TRUE(locked.address);
    EXPECT_TRUE(throttle.locked(alice, now));
    // A different spelling of the user-id is the same user-id.
    EXPECT_TRUE(throttle.locked({"ALICE", "198.51.100.7"}, now));
    EXPECT_TRUE(throttle.locked({"Bob", "192.0.2.1"}, now));
    EXPECT_FALSE(throttle.locked({"Bob", "198.51.100.7"}, now));
    EXPECT_TRUE(throttle.locked(alice, now + LOCKOUT_MS - 1));
    // Lifted, the next guess is answered at once and counts from nothing.
    EXPECT_FALSE(throttle.locked(alice, now + LOCKOUT_MS));
    EXPECT_EQ(throttle.reserve(alice, now + LOCKOUT_MS), now + LOCKOUT_MS);
    EXPECT_FALSE(throttle.answered(alice, false, now + LOCKOUT_MS).user_id);
}

TEST_F(Throttle, ARightPasswordClearsTheUserIdNotTheAddress) {
    int64_t now = fail(alice, 3, 0);
    now = throttle.reserve(alice, now);
    throttle.answered(alice, true, now);
    // Alice from elsewhere is answered at once; the address still pays.
    EXPECT_EQ(throttle.reserve({"Alice", "198.51.100.7"}, now), now);
    EXPECT_EQ(throttle.reserve({"Bob", "192.0.2.1"}, now), now + 1000);
    now = throttle.reserve({"Carol", "192.0.2.1"}, now + 10'000);
    EXPECT_TRUE(throttle.answered({"Carol", "192.0.2.1"}, false, now).address);
}

TEST_F(Throttle, FailuresALockoutOldAreForgotten) {
    const int64_t now = fail(alice, 3, 0);
    const int64_t later = now + LOCKOUT_MS;
    EXPECT_EQ(throttle.reserve(alice, later), later);
    EXPECT_FALSE(throttle.answered(alice, false, later).user_id);
}

TEST_F(Throttle, SweepingOutOldEntriesKeepsALockout) {
    const int64_t locked_at = fail(alice, 4, 0);
    ASSERT_TRUE(throttle.locked(alice, locked_at));
    // Thousands of other user-ids from other addresses, each wrong once.
    for (int i = 0; i < 10'000; ++i) {
        const LogonThrottle::Keys other{"id" + std::to_string(i), "10.0." + std::to_string(i)};
        throttle.answered(other, false, locked_at + i);
    }
    EXPECT_TRUE(throttle.locked(alice, locked_at + 10'000));
    EXPECT_TRUE(throttle.locked({"Bob", "192.0.2.1"}, locked_at + 10'000));
}

TEST(SignUps, AFewPerAddressAnHourAndOneRefusalNoted) {
    SignUpLimit limit(3);
    for (int64_t t : {0, 10, 20}) {
        ASSERT_TRUE(limit.allowed("192.0.2.1", t));
        limit.signed_up("192.0.2.1", t);
    }
    EXPECT_FALSE(limit.allowed("192.0.2.1", 30));
    EXPECT_TRUE(limit.refused("192.0.2.1"));
    EXPECT_FALSE(limit.refused("192.0.2.1"));  // audited once, not once per try
    EXPECT_TRUE(limit.allowed("198.51.100.7", 30));
    EXPECT_FALSE(limit.allowed("192.0.2.1", SignUpLimit::WINDOW_MS - 1));
    // An hour after the first, one more may come, and a refusal is news again.
    EXPECT_TRUE(limit.allowed("192.0.2.1", SignUpLimit::WINDOW_MS));
    limit.signed_up("192.0.2.1", SignUpLimit::WINDOW_MS);
    EXPECT_FALSE(limit.allowed("192.0.2.1", SignUpLimit::WINDOW_MS));
    EXPECT_TRUE(limit.refused("192.0.2.1"));
    EXPECT_FALSE(SignUpLimit(0).allowed("192.0.2.1", 0));
}

}  // namespace

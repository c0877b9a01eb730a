// The logon throttle and the sign-up limit on their own, driven by times in
// milliseconds of the board's clock.
#include "sessions/logon_throttle.h"
#include "sessions/signup_limit.h"

#include <gtest/gtest.h>

#include <optional>

using board::sessions::LogonThrottle;
using board::sessions::SignUpLimit;

namespace {

constexpr int64_t LOCKOUT_MS = 60'000;

struct Throttle : ::testing::Test {
    LogonThrottle throttle{4, LOCKOUT_MS};
    const LogonThrottle::Keys alice{"Alice", "192.0.2.1"};
    // A guess made at `now`, answered as soon as its turn comes; when that was.
    int64_t answer(const LogonThrottle::Keys& keys, bool right, int64_t now,
                   LogonThrottle::Locked* locked = nullptr) {
        const LogonThrottle::Guess g = throttle.wait(keys, now);
        const int64_t at = throttle.turn(g, now).value();
        const LogonThrottle::Locked l = throttle.answered(g, right, at);
        if (locked) *locked = l;
        return at;
    }
    // Guesses `n` wrong passwords one after another; the time after.
    int64_t fail(const LogonThrottle::Keys& keys, int n, int64_t now) {
        for (int i = 0; i < n; ++i)
            now = answer(keys, false, now);
        return now;
    }
};

TEST_F(Throttle, EachFailureSpacesTheNextAnswerFurther) {
    // The first answer comes at once; after it, a quarter second doubling.
    EXPECT_EQ(fail(alice, 1, 0), 0);
    EXPECT_EQ(answer(alice, false, 0), 250);
    EXPECT_EQ(answer(alice, false, 250), 750);
    for (auto [failures, ms] :
         {std::pair{0, 0}, {1, 250}, {2, 500}, {3, 1000}, {5, 4000}, {6, 8000}, {50, 8000}})
        EXPECT_EQ(LogonThrottle::delay_ms(failures), ms) << failures;
}

TEST_F(Throttle, GuessesSideBySideWaitInLineForTheirUserIdAndAddress) {
    fail(alice, 1, 0);
    // Guesses made at once: Alice from elsewhere, Alice from her address,
    // Bob from her address. Each waits for the ones ahead in its lines.
    const LogonThrottle::Guess elsewhere = throttle.wait({"ALICE", "198.51.100.7"}, 0);
    const LogonThrottle::Guess again = throttle.wait(alice, 0);
    const LogonThrottle::Guess bob = throttle.wait({"Bob", "192.0.2.1"}, 0);
    EXPECT_EQ(throttle.turn(elsewhere, 0), 250);  // the user-id's wait
    EXPECT_EQ(throttle.turn(again, 0), std::nullopt);
    EXPECT_EQ(throttle.turn(bob, 0), std::nullopt);
    throttle.withdraw(again);               // a call that ended leaves its lines
    EXPECT_EQ(throttle.turn(bob, 0), 250);  // the address's wait
    throttle.checking(bob);
    EXPECT_EQ(throttle.turn(bob, 250), std::nullopt);  // not checked twice
    const LogonThrottle::Guess carol = throttle.wait({"Carol", "192.0.2.1"}, 250);
    EXPECT_EQ(throttle.turn(carol, 250), std::nullopt);  // the address is being checked
    throttle.answered(bob, false, 300);
    EXPECT_EQ(throttle.turn(carol, 300), 300 + 500);  // the address: two failures now
    throttle.withdraw(carol);
    throttle.checking(elsewhere);
    throttle.answered(elsewhere, false, 400);
    // Alice's user-id has two failures too, from two addresses.
    EXPECT_EQ(answer({"Alice", "203.0.113.5"}, false, 400), 400 + 500);
}

TEST_F(Throttle, PastTheThresholdLocksTheAddressAndTheUserIdFromThereOnly) {
    int64_t now = fail(alice, 3, 0);
    EXPECT_FALSE(throttle.locked(alice, now));
    LogonThrottle::Locked locked;
    now = answer(alice, false, now, &locked);
    EXPECT_TRUE(locked.user_id);
    EXPECT_TRUE(locked.address);
    EXPECT_FALSE(locked.slowed);
    EXPECT_TRUE(throttle.locked(alice, now));
    EXPECT_TRUE(throttle.locked({"ALICE", "192.0.2.1"}, now));
    EXPECT_TRUE(throttle.locked({"Bob", "192.0.2.1"}, now));
    EXPECT_TRUE(throttle.locked({"", "192.0.2.1"}, now));
    // Alice from elsewhere is never shut out.
    EXPECT_FALSE(throttle.locked({"Alice", "198.51.100.7"}, now));
    // A guess waiting in line when the lockout began is due at once, to leave.
    const LogonThrottle::Guess waiting = throttle.wait({"Bob", "192.0.2.1"}, now);
    EXPECT_EQ(throttle.turn(waiting, now + 5), now + 5);
    throttle.withdraw(waiting);
    EXPECT_TRUE(throttle.locked(alice, now + LOCKOUT_MS - 1));
    // Lifted, the next guess is answered at once and counts from nothing.
    EXPECT_FALSE(throttle.locked(alice, now + LOCKOUT_MS));
    EXPECT_EQ(answer(alice, false, now + LOCKOUT_MS, &locked), now + LOCKOUT_MS);
    EXPECT_FALSE(locked.user_id);
    EXPECT_FALSE(locked.address);
}

TEST_F(Throttle, FailuresFromManyAddressesSlowTheUserIdAndSayOnce) {
    int64_t now = 0;
    LogonThrottle::Locked locked;
    for (int i = 0; i < 6; ++i) {
        now = answer({"alice", "203.0.113." + std::to_string(i)}, false, now, &locked);
        EXPECT_FALSE(locked.user_id || locked.address);
        EXPECT_EQ(locked.slowed, i == 3) << i;  // the fourth failure, once
    }
    EXPECT_EQ(answer(alice, false, now), now + 8000);
    EXPECT_FALSE(throttle.locked(alice, now + 8000));
}

TEST_F(Throttle, ARightPasswordClearsTheUserIdNotTheAddress) {
    int64_t now = fail(alice, 3, 0);
    now = answer(alice, true, now);
    // Alice from elsewhere is answered at once; the address still pays.
    EXPECT_EQ(answer({"Alice", "198.51.100.7"}, true, now), now);
    EXPECT_EQ(answer({"Bob", "192.0.2.1"}, true, now), now + 1000);
    LogonThrottle::Locked locked;
    answer({"Carol", "192.0.2.1"}, false, now + 10'000, &locked);
    EXPECT_TRUE(locked.address);
    EXPECT_FALSE(locked.user_id);
}

TEST_F(Throttle, ASignUpsProbeCountsAgainstTheAddressAlone) {
    int64_t now = fail({"", "192.0.2.1"}, 3, 0);
    EXPECT_EQ(answer({"Alice", "198.51.100.7"}, false, now), now);  // no user-id's wait
    LogonThrottle::Locked locked;
    now = answer({"", "192.0.2.1"}, false, now, &locked);
    EXPECT_TRUE(locked.address);
    EXPECT_FALSE(locked.user_id || locked.slowed);
    EXPECT_TRUE(throttle.locked({"", "192.0.2.1"}, now));
}

TEST_F(Throttle, FailuresALockoutOldAreForgotten) {
    const int64_t now = fail(alice, 3, 0);
    const int64_t later = now + LOCKOUT_MS;
    LogonThrottle::Locked locked;
    EXPECT_EQ(answer(alice, false, later, &locked), later);
    EXPECT_FALSE(locked.user_id);
}

TEST_F(Throttle, SweepingOutOldEntriesKeepsALockoutAndTheLines) {
    const int64_t locked_at = fail(alice, 4, 0);
    ASSERT_TRUE(throttle.locked(alice, locked_at));
    const LogonThrottle::Guess waiting = throttle.wait({"Bob", "198.51.100.7"}, locked_at);
    throttle.checking(waiting);
    // Thousands of other user-ids from other addresses, each wrong once.
    for (int i = 0; i < 10'000; ++i)
        answer({"id" + std::to_string(i), "10.0." + std::to_string(i)}, false, locked_at + i);
    EXPECT_TRUE(throttle.locked(alice, locked_at + 10'000));
    EXPECT_TRUE(throttle.locked({"Bob", "192.0.2.1"}, locked_at + 10'000));
    const LogonThrottle::Guess next = throttle.wait({"Bob", "198.51.100.7"}, locked_at + 10'000);
    EXPECT_EQ(throttle.turn(next, locked_at + 10'000), std::nullopt);  // still behind the check
    throttle.answered(waiting, false, locked_at + 10'000);
    EXPECT_EQ(throttle.turn(next, locked_at + 10'000), locked_at + 10'000 + 250);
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

// The password workers with their line of waiting checks: bursts past the
// workers are answered in the order they came, only those past the line are
// refused, and a check that leaves the line is never run.
#include "lines/password_pool.h"

#include "accounts/passwords.h"

#include <boost/asio/executor_work_guard.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using board::lines::PasswordPool;
using Admission = PasswordPool::Admission;

const std::string kRight = "sesame-42";

struct PoolTest : ::testing::Test {
    // One worker: answers come strictly in the order the checks were handed over.
    PoolTest(int in_progress = 2, int waiting = 3) : pool(loop, 1, in_progress, waiting) {}

    // Check number `n`: the right password for an even n, a wrong one for an odd.
    PasswordPool::Taken check(int n) {
        return pool.verify(hash, n % 2 == 0 ? kRight : "wrong-" + std::to_string(n),
                           [this, n](bool ok) {
                               answers.push_back({n, ok});
                           });
    }
    // Runs the loop until `count` answers have come (at most ten seconds).
    bool answered(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answers.size() < count && std::chrono::steady_clock::now() < end)
            loop.run_one_for(std::chrono::milliseconds(10));
        return answers.size() >= count;
    }

    boost::asio::io_context loop;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> busy{
        loop.get_executor()};
    std::string hash =
        board::accounts::hash_password(kRight, board::accounts::PasswordPolicy::fastest());
    struct Answer {
        int check;
        bool ok;
        bool operator==(const Answer&) const = default;
    };
    std::vector<Answer> answers;
    PasswordPool pool;
};

TEST_F(PoolTest, ABurstPastTheWorkersWaitsAndIsAnsweredInOrderOnlyTheExcessRefused) {
    // Two handed over, three in line, the sixth and seventh past it.
    const Admission expected[] = {Admission::started, Admission::started, Admission::waiting,
                                  Admission::waiting, Admission::waiting, Admission::refused,
                                  Admission::refused};
    for (int n = 0; n < 7; ++n) {
        const PasswordPool::Taken taken = check(n);
        EXPECT_EQ(taken.admission, expected[n]) << "check " << n;
        EXPECT_EQ(taken.ticket == 0, expected[n] == Admission::refused) << "check " << n;
    }
    ASSERT_TRUE(answered(5));
    EXPECT_EQ(answers,
              (std::vector<Answer>{{0, true}, {1, false}, {2, true}, {3, false}, {4, true}}));
    // Nothing more comes for the refused, and the line is free again.
    loop.run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answers.size(), 5u);
    EXPECT_EQ(check(7).admission, Admission::started);
    ASSERT_TRUE(answered(6));
    EXPECT_EQ(answers.back(), (Answer{7, false}));
}

TEST_F(PoolTest, ACheckThatLeavesTheLineIsNeverRunAndMakesRoom) {
    const PasswordPool::Ticket first = check(0).ticket;
    check(1);
    check(2);
    const PasswordPool::Ticket second_waiting = check(3).ticket;
    check(4);
    EXPECT_EQ(check(5).admission, Admission::refused);
    EXPECT_TRUE(pool.withdraw(second_waiting));
    EXPECT_FALSE(pool.withdraw(second_waiting));  // once gone, gone
    EXPECT_FALSE(pool.withdraw(0));               // a refused check's ticket names none
    // Its place in the line is free for the next caller, behind the others.
    EXPECT_EQ(check(6).admission, Admission::waiting);
    ASSERT_TRUE(answered(5));
    // One answered is there no more to drop.
    EXPECT_FALSE(pool.withdraw(first));
    loop.run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answers,
              (std::vector<Answer>{{0, true}, {1, false}, {2, true}, {4, true}, {6, true}}));
}

struct NoWaiting : PoolTest {
    NoWaiting() : PoolTest(1, 0) {}
};

TEST_F(NoWaiting, WithNoLineEveryCheckPastTheWorkersIsRefused) {
    EXPECT_EQ(check(0).admission, Admission::started);
    EXPECT_EQ(check(1).admission, Admission::refused);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(check(2).admission, Admission::started);
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(answers, (std::vector<Answer>{{0, true}, {2, true}}));
}

}  // namespace

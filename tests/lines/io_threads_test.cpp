// The I/O threads: what is posted to them before they stop still runs (the
// lines' closes at shutdown), and with none the board's loop carries it.
#include "lines/io_threads.h"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

TEST(IoThreads, WhatWasPostedBeforeTheStopRunsOnTheThreadsThenTheyEnd) {
    boost::asio::io_context board;
    board::lines::IoThreads io(board, 3);
    io.start();
    std::atomic<int> ran{0};
    std::atomic<bool> on_board_thread{false};
    const auto board_thread = std::this_thread::get_id();
    for (int i = 0; i < 300; ++i)
        boost::asio::post(io.next(), [&] {
            if (std::this_thread::get_id() == board_thread) on_board_thread = true;
            ++ran;
        });
    io.stop();
    EXPECT_EQ(ran, 300);
    EXPECT_FALSE(on_board_thread);
    // Posted after the stop: kept, never run, and dropped with the loops.
    boost::asio::post(io.next(), [&] { ++ran; });
    EXPECT_EQ(ran, 300);
}

TEST(IoThreads, WithNoneTheBoardsLoopCarriesTheBytes) {
    boost::asio::io_context board;
    board::lines::IoThreads io(board, 0);
    EXPECT_TRUE(io.on_board_loop());
    EXPECT_EQ(&io.next(), &board);
}

TEST(IoThreads, AutoIsTheCoresUpToFour) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(board::lines::io_thread_count(-1), std::clamp(cores, 1, 4));
    EXPECT_EQ(board::lines::io_thread_count(0), 0);
    EXPECT_EQ(board::lines::io_thread_count(7), 7);
}

}  // namespace

namespace {

// A thread that looks for work before it sleeps still takes work posted from
// another thread while it looks and after it sleeps, and ends with its loop.
TEST(IoThreads, ASpinningLoopTakesWorkAndEndsWhenStopped) {
    boost::asio::io_context loop;
    auto guard = boost::asio::make_work_guard(loop);
    std::atomic<int> ran{0};
    std::thread worker([&] {
        while (board::lines::run_one_spinning(loop, std::chrono::microseconds(200)) != 0) {
        }
    });
    for (int i = 0; i < 100; ++i) {
        boost::asio::post(loop, [&] { ++ran; });
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // past the spin
    }
    boost::asio::post(loop, [&] { loop.stop(); });
    worker.join();
    EXPECT_EQ(ran, 100);
    const unsigned cores = std::thread::hardware_concurrency();
    EXPECT_EQ(board::lines::spin_before_sleep(0).count(), 0) << "the board's loop alone";
    EXPECT_EQ(board::lines::spin_before_sleep(static_cast<int>(cores)).count(), 0)
        << "no core to spare";
}

}  // namespace

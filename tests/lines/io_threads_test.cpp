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

#include "lines/io_threads.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace board::lines {

IoThreads::IoThreads(boost::asio::io_context& loop, int count) : board_loop_(loop) {
    for (int i = 0; i < count; ++i) {
        loops_.push_back(std::make_unique<boost::asio::io_context>(1));
        guards_.push_back(boost::asio::make_work_guard(*loops_.back()));
    }
}

IoThreads::~IoThreads() {
    stop();
}

void IoThreads::start() {
    if (!threads_.empty()) return;
    for (auto& loop : loops_)
        threads_.emplace_back([l = loop.get()] { l->run(); });
}

boost::asio::io_context& IoThreads::next() {
    if (loops_.empty()) return board_loop_;
    return *loops_[turn_.fetch_add(1, std::memory_order_relaxed) % loops_.size()];
}

void IoThreads::stop() {
    guards_.clear();
    // What was posted before (the lines' closes) runs first.
    for (auto& loop : loops_)
        boost::asio::post(*loop, [l = loop.get()] { l->stop(); });
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

int io_thread_count(int setting) {
    if (setting >= 0) return setting;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

}  // namespace board::lines

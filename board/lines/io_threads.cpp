/*
 * Passes tasks between the board's thread and a set of event loops, each run by one thread. Either
 * direction gathers tasks in a vector that a single thread touches, then moves the whole vector
 * into one post, so no lock is needed and tasks keep their order. flush() sends the board's; the
 * first task a loop gives the board schedules the sending of that loop's. With no loops, tasks are
 * posted straight to the board's loop.
 */
#include "lines/io_threads.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

namespace board::lines {

namespace {
void run_all(const std::vector<IoThreads::Task>& tasks) {
    for (const auto& task : tasks)
        task();
}
}  // namespace

IoThreads::IoThreads(boost::asio::io_context& loop, int count)
    : board_loop_(loop), spin_(spin_before_sleep(count)) {
    for (int i = 0; i < count; ++i) {
        auto l = std::make_unique<Loop>();
        l->context = std::make_unique<boost::asio::io_context>(1);
        // Without a guard an idle loop runs out of work, run_one() returns 0 and its thread ends.
        guards_.push_back(boost::asio::make_work_guard(*l->context));
        loops_.push_back(std::move(l));
    }
}

IoThreads::~IoThreads() {
    stop();
}

void IoThreads::start() {
    if (!threads_.empty()) return;
    for (auto& loop : loops_)
        threads_.emplace_back([c = loop->context.get(), spin = spin_] {
            while (run_one_spinning(*c, spin) != 0) {
            }
        });
}

boost::asio::io_context& IoThreads::next() {
    if (loops_.empty()) return board_loop_;
    return *loops_[turn_.fetch_add(1, std::memory_order_relaxed) % loops_.size()]->context;
}

IoThreads::Loop* IoThreads::find(boost::asio::io_context& loop) {
    for (auto& l : loops_)
        if (l->context.get() == &loop) return l.get();
    return nullptr;
}

void IoThreads::post(boost::asio::io_context& loop, Task task) {
    Loop* l = find(loop);
    if (!l) return boost::asio::post(loop, std::move(task));
    l->from_board.push_back(std::move(task));
}

void IoThreads::flush() {
    for (auto& l : loops_) {
        if (l->from_board.empty()) continue;
        boost::asio::post(*l->context,
                          [tasks = std::exchange(l->from_board, {})] { run_all(tasks); });
    }
}

void IoThreads::to_board(boost::asio::io_context& loop, Task task) {
    Loop* l = find(loop);
    if (!l) return boost::asio::post(board_loop_, std::move(task));
    l->for_board.push_back(std::move(task));
    // Only the first task posts the sending; later ones join the vector until send_to_board()
    // clears the flag.
    if (std::exchange(l->for_board_sent_soon, true)) return;
    // Behind what this turn of the loop has ready: all of it goes in one post.
    boost::asio::post(*l->context, [this, l] { send_to_board(*l); });
}

void IoThreads::send_to_board(Loop& loop) {
    loop.for_board_sent_soon = false;
    boost::asio::post(board_loop_, [tasks = std::exchange(loop.for_board, {})] { run_all(tasks); });
}

void IoThreads::stop() {
    // Must come before the stops are posted, or tasks still gathered here would land behind them
    // and not run.
    flush();
    guards_.clear();
    // What was posted before (the lines' closes) runs first.
    for (auto& loop : loops_)
        boost::asio::post(*loop->context, [c = loop->context.get()] { c->stop(); });
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

int io_thread_count(int setting) {
    if (setting >= 0) return setting;
    const unsigned cores = std::thread::hardware_concurrency();
    // An unknown core count is reported as 0 and gives one thread; 16 cores give 4.
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

std::size_t run_one_spinning(boost::asio::io_context& loop, std::chrono::nanoseconds spin) {
    if (spin.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + spin;
        do {
            if (const std::size_t ran = loop.poll_one(); ran != 0) return ran;
            // poll_one() returns 0 both for nothing ready and for a stopped loop; callers take 0
            // as the end, so the two are told apart here.
            if (loop.stopped()) return 0;
        } while (std::chrono::steady_clock::now() < until);
    }
    return loop.run_one();
}

std::chrono::nanoseconds spin_before_sleep(int io_threads) {
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    // 4 I/O threads need 6 cores to spin; an unknown count, 0, means no spinning.
    if (io_threads <= 0 || cores < io_threads + 2) return {};
    return std::chrono::microseconds(50);
}

}  // namespace board::lines

// The threads that carry the callers' bytes: sockets, telnet negotiation,
// TLS, WebSocket framing and SSH's crypto, each thread with an event loop of
// its own. The board's thread hands them what a caller is sent, once it is
// committed, and they hand it back what the caller typed. Each side sends
// what one turn of its loop gave the other in one post: a post that wakes a
// sleeping thread costs a system call, and the board's thread must not pay
// one per caller. With no threads the board's own loop carries the bytes
// too (the tests' virtual clock then sees one loop, a turn at a time).
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace board::lines {

class IoThreads {
  public:
    using Task = std::function<void()>;

    // `count` threads, or none: the board's `loop` then serves as the one.
    IoThreads(boost::asio::io_context& loop, int count);
    ~IoThreads();
    IoThreads(const IoThreads&) = delete;
    IoThreads& operator=(const IoThreads&) = delete;

    // Starts the threads; until then what is posted to them waits.
    void start();
    // How long the board's thread, too, looks for work before it sleeps.
    std::chrono::nanoseconds spin() const { return spin_; }
    // The loop a new connection's bytes go to, each in turn.
    boost::asio::io_context& next();
    // On the board's thread: `task` runs on `loop` (one of next()'s), sent
    // with the rest of this turn's at flush().
    void post(boost::asio::io_context& loop, Task task);
    // On the board's thread, after each turn's commit: hands every I/O
    // thread what the turn gave it.
    void flush();
    // On the thread of `loop`: `task` runs on the board's thread, sent with
    // the rest of what this turn of `loop` gives the board.
    void to_board(boost::asio::io_context& loop, Task task);
    // Stops the threads, once each has run what was posted to it before, and
    // waits for them. Their loops stay until this object goes, so that what
    // still holds one of their sockets may end.
    void stop();
    int count() const { return static_cast<int>(loops_.size()); }
    // Whether the bytes run on the board's own loop.
    bool on_board_loop() const { return loops_.empty(); }

  private:
    struct Loop {
        // First, so that it goes last: the tasks below may hold its sockets.
        std::unique_ptr<boost::asio::io_context> context;
        std::vector<Task> from_board;  // this turn's, on the board's thread
        std::vector<Task> for_board;   // on this loop's thread
        bool for_board_sent_soon = false;
    };
    Loop* find(boost::asio::io_context& loop);
    void send_to_board(Loop& loop);

    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    boost::asio::io_context& board_loop_;
    std::chrono::nanoseconds spin_;  // each I/O thread's look for work before it sleeps
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<Guard> guards_;
    std::vector<std::thread> threads_;
    std::atomic<unsigned> turn_{0};
};

// The threads board.toml's io_threads asks for: a number, or the machine's
// cores up to 4 for "auto".
int io_thread_count(int setting);

// Runs one handler of `loop`, looking for one without sleeping for up to
// `spin` first: a thread woken from sleep takes tens of microseconds to run
// again, and a caller's reply crosses two threads. 0 when the loop stopped.
std::size_t run_one_spinning(boost::asio::io_context& loop, std::chrono::nanoseconds spin);
// How long the board's thread and the I/O threads look for work before they
// sleep: 50 us while the machine has a core for each of them and one to
// spare, else none (a spinning thread would take the others' time).
std::chrono::nanoseconds spin_before_sleep(int io_threads);

}  // namespace board::lines

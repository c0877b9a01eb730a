// Password hashing and checking on worker threads, so that a flood of logons
// never stalls the event loop. Results come back on the loop's thread.
// At most max_in_progress jobs are handed to the workers at once; up to
// max_waiting more wait their turn on the loop's thread, in the order they
// came, holding their password and nothing more. The hashing is memory-hard:
// only as many hashes as there are workers run at a time.
#pragma once

#include <boost/asio/io_context.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace board::lines {

class PasswordPool {
  public:
    PasswordPool(boost::asio::io_context& loop, int threads, int max_in_progress,
                 int max_waiting = 0);
    ~PasswordPool();  // stops
    // Takes no more work: the workers end once the jobs they hold are done.
    void stop();
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    enum class Admission {
        started,  // handed to the workers
        waiting,  // in line behind max_in_progress others; answered in its turn
        refused,  // the line is full too: no answer comes
    };
    using Ticket = uint64_t;  // names a job for withdraw(); 0 for one refused
    struct Taken {
        Admission admission;
        Ticket ticket;
    };

    Taken hash(std::string password, std::function<void(std::string)> done);
    // An empty hash (no such account) is answered false after the same work
    // against a throw-away hash, made once by the workers at start-up.
    Taken verify(std::string hash, std::string password, std::function<void(bool)> done);
    // A job no worker has begun is dropped, its password wiped: no answer
    // comes. One under way is answered as ever. Whether it was dropped.
    bool withdraw(Ticket ticket);

  private:
    struct Job;
    Taken submit(std::unique_ptr<Job> job);
    void hand_over();  // waiting jobs to the workers while there is room
    void work();
    // What a worker does for a job; the answer to run on the loop's thread.
    std::function<void()> run(Job& job);

    boost::asio::io_context& loop_;
    std::size_t max_in_progress_;
    std::size_t max_waiting_;
    Ticket last_ticket_ = 0;
    // Touched on the loop's thread only.
    std::size_t in_progress_ = 0;  // handed to the workers, not yet answered
    std::deque<std::unique_ptr<Job>> waiting_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<Job>> jobs_;  // handed over, no worker on them yet
    bool stopping_ = false;
    std::once_flag decoy_made_;
    std::string decoy_;  // written once under decoy_made_, read by the workers only
    std::vector<std::thread> threads_;
};

}  // namespace board::lines

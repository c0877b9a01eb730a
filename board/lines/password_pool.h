// Password hashing and checking on worker threads, so that a flood of logons
// never stalls the event loop. Results come back on the loop's thread.
#pragma once

#include <boost/asio/io_context.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace board::lines {

class PasswordPool {
  public:
    PasswordPool(boost::asio::io_context& loop, int threads, int max_in_progress);
    ~PasswordPool();  // stops
    // Takes no more work: the workers end once the jobs they hold are done.
    void stop();
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    // False when max_in_progress jobs are waiting or running already.
    bool hash(std::string password, std::function<void(std::string)> done);
    // An empty hash (no such account) is answered false after the same work
    // against a throw-away hash, made once by the workers at start-up.
    bool verify(std::string hash, std::string password, std::function<void(bool)> done);

  private:
    bool submit(std::function<std::function<void()>()> job);
    void work();

    boost::asio::io_context& loop_;
    std::size_t max_in_progress_;
    std::size_t in_progress_ = 0;  // touched on the loop's thread only
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<std::function<void()>()>> jobs_;
    bool stopping_ = false;
    std::once_flag decoy_made_;
    std::string decoy_;  // written once under decoy_made_, read by the workers only
    std::vector<std::thread> threads_;
};

}  // namespace board::lines

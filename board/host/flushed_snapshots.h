// Snapshots of board state that other threads read (the status page's): the
// board's thread takes one after a commit, and shows it only once the WAL's
// flush that covers the commit is done, as a caller's output waits for it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace board {

// The snapshot last shown. current() from any thread, publish() from the
// board's.
template <class T> class Published {
  public:
    std::shared_ptr<const T> current() const {
        std::lock_guard lock(mutex_);
        return snapshot_;
    }
    void publish(std::shared_ptr<const T> snapshot) {
        std::lock_guard lock(mutex_);
        snapshot_ = std::move(snapshot);
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> snapshot_ = std::make_shared<const T>();
};

// Snapshots taken, oldest first, each waiting for its flush. The board's
// thread.
template <class T> class Unflushed {
  public:
    // Taken after a commit whose flush is number `flush` (0: the commit
    // flushed itself).
    void hold(std::uint64_t flush, std::shared_ptr<const T> snapshot) {
        waiting_.emplace_back(flush, std::move(snapshot));
    }
    // Shows the newest snapshot whose flush is done (`flushed`: the highest
    // flush done).
    void release(std::uint64_t flushed, Published<T>& to) {
        std::shared_ptr<const T> newest;
        while (!waiting_.empty() && waiting_.front().first <= flushed) {
            newest = std::move(waiting_.front().second);
            waiting_.pop_front();
        }
        if (newest) to.publish(std::move(newest));
    }

  private:
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const T>>> waiting_;
};

}  // namespace board

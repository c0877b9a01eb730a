/*
 * Pairs callers with successive runs of the board by a counter, the epoch. Each caller's slot in
 * lost_ holds the last epoch it reported lost, and one mutex guards the whole state.
 */
#include "switchboard.h"

#include <algorithm>

namespace crash {

void Switchboard::opened() {
    std::lock_guard lock(mutex_);
    ++epoch_;
    up_ = true;
    changed_.notify_all();
}

void Switchboard::closing() {
    std::lock_guard lock(mutex_);
    // No waiter is woken, since neither wait condition can become true by up_ falling.
    up_ = false;
}

bool Switchboard::wait_all_lost(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] {
        return std::all_of(lost_.begin(), lost_.end(), [this](int e) { return e == epoch_; });
    });
}

void Switchboard::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

bool Switchboard::wait_for_board(int caller, int& epoch) {
    std::unique_lock lock(mutex_);
    const auto me = static_cast<std::size_t>(caller);
    // A caller that lost epoch 2 sleeps until opened() makes it 3, so it does not return to the
    // same board.
    changed_.wait(lock, [&] { return finished_ || (up_ && epoch_ > lost_[me]); });
    if (finished_) return false;
    epoch = epoch_;
    return true;
}

void Switchboard::lost(int caller, int epoch) {
    std::lock_guard lock(mutex_);
    lost_[static_cast<std::size_t>(caller)] = epoch;
    changed_.notify_all();
}

bool Switchboard::serving(int epoch) {
    std::lock_guard lock(mutex_);
    return up_ && epoch == epoch_;
}

}  // namespace crash

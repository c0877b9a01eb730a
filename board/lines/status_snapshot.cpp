#include "lines/status_snapshot.h"

#include <utility>

namespace board::lines {

std::shared_ptr<const StatusSnapshot> PublishedStatus::current() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void PublishedStatus::publish(std::shared_ptr<const StatusSnapshot> snapshot) {
    std::lock_guard lock(mutex_);
    snapshot_.swap(snapshot);
    // The old one, if this held the last reference, goes after the lock.
}

}  // namespace board::lines

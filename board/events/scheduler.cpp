/*
 * Keeps the timers in a map whose first entry is the next one due. The scheduler runs no routine
 * itself: pop_due hands out one due timer per call, and the caller runs it.
 */
#include "events/scheduler.h"

namespace board::events {

void Scheduler::schedule(int64_t now_ms, int seconds, int owner, TimerRoutine routine) {
    if (routine == nullptr) return;
    const int64_t delay = seconds < 1 ? 1 : seconds;
    // The sequence number keeps keys unique, so timers due in the same millisecond all stay. At
    // 5000 ms, a delay of 0 seconds falls due at 6000.
    timers_.emplace(std::make_pair(now_ms + delay * 1000, sequence_++), Timer{owner, routine});
}

std::optional<Timer> Scheduler::pop_due(int64_t now_ms) {
    if (timers_.empty() || timers_.begin()->first.first > now_ms) return std::nullopt;
    Timer t = timers_.begin()->second;
    timers_.erase(timers_.begin());
    return t;
}

std::optional<int64_t> Scheduler::next_due_ms() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

void Scheduler::drop_owner(int owner) {
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->second.owner == owner ? timers_.erase(it) : std::next(it);
}

std::optional<int64_t> Scheduler::due_of(TimerRoutine routine) const {
    // The map runs in due order, so the first match is the earliest run.
    for (const auto& [key, timer] : timers_)
        if (timer.routine == routine) return key.first;
    return std::nullopt;
}

}  // namespace board::events

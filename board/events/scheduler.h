// One-shot timers of the modules, due on the board's calendar.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace board::events {

using TimerRoutine = void (*)();

struct Timer {
    int owner;             // index of the module that scheduled it
    TimerRoutine routine;  // called once when due
};

class Scheduler {
  public:
    // A delay below one second counts as one second, so a timer that
    // reschedules itself with 0 can never starve the loop.
    void schedule(int64_t now_ms, int seconds, int owner, TimerRoutine routine);
    // The earliest timer due at or before now, removed from the queue.
    std::optional<Timer> pop_due(int64_t now_ms);
    // When the next timer falls due, if any.
    std::optional<int64_t> next_due_ms() const;
    // Drops every pending timer of one owner.
    void drop_owner(int owner);
    void clear() { timers_.clear(); }
    std::size_t size() const { return timers_.size(); }
    // The due times of one routine's pending runs, for tests and `who`.
    std::optional<int64_t> due_of(TimerRoutine routine) const;

  private:
    // Ordered by due time, then by scheduling order (the sequence number).
    std::map<std::pair<int64_t, uint64_t>, Timer> timers_;
    uint64_t sequence_ = 0;
};

}  // namespace board::events

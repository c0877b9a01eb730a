// The board's clock, on two time lines. A person's limits (logon and idle
// time, the throttle, a form's ESC wait) run on real milliseconds; the board's
// calendar (the daily cleanup, the module's timers, dates) runs `scale` times
// as fast, so that a rehearsal passes days in minutes without rushing anyone.
// The server runs on real time; tests drive a virtual clock by hand.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace board::events {

// The speeds of the calendar that `serve --time-scale` accepts: below the
// lowest the board's dates would all but stand still.
inline constexpr double MIN_SCALE = 1e-3;
inline constexpr double MAX_SCALE = 1e6;

class Clock {
  public:
    explicit Clock(double scale) : scale_(scale > 0 ? scale : 1.0) {}
    virtual ~Clock() = default;
    // Real milliseconds on the board's monotonic time line.
    virtual int64_t now_ms() const = 0;
    // Real time until the real millisecond `real_ms` (zero when it has
    // passed), or none when this clock never gets there by itself.
    virtual std::optional<std::chrono::nanoseconds> real_time_until(int64_t real_ms) const = 0;
    // Calendar time in seconds (scaled).
    virtual std::time_t wall_now() const = 0;

    double scale() const { return scale_; }
    // Milliseconds on the board's calendar: scaled real time.
    int64_t calendar_ms() const { return calendar_at(now_ms()); }
    int64_t calendar_at(int64_t real_ms) const;
    // The first real millisecond at which the calendar reaches `calendar_ms`.
    int64_t real_ms_at(int64_t calendar_ms) const;

  private:
    double scale_;
};

// Real time from the moment it is made, its calendar `scale` times faster.
class RealClock final : public Clock {
  public:
    explicit RealClock(double scale = 1.0);
    int64_t now_ms() const override;
    std::optional<std::chrono::nanoseconds> real_time_until(int64_t real_ms) const override;
    std::time_t wall_now() const override { return start_wall_ + calendar_ms() / 1000; }

  private:
    std::chrono::steady_clock::time_point start_;
    std::time_t start_wall_;
};

// A clock that only moves when told to (in real milliseconds; its calendar
// moves `scale` times as far): a time ahead of it never comes by itself. It
// may be read on another thread than the one that moves it (a status page on
// an I/O thread).
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(std::time_t wall_start = 1767225600, double scale = 1.0)
        : Clock(scale), wall_start_(wall_start) {}
    int64_t now_ms() const override { return now_ms_.load(std::memory_order_relaxed); }
    std::time_t wall_now() const override { return wall_start_ + calendar_ms() / 1000; }
    std::optional<std::chrono::nanoseconds> real_time_until(int64_t real_ms) const override {
        if (real_ms <= now_ms()) return std::chrono::nanoseconds::zero();
        return std::nullopt;
    }
    void advance_ms(int64_t ms) { now_ms_.fetch_add(ms, std::memory_order_relaxed); }

  private:
    std::time_t wall_start_;
    std::atomic<int64_t> now_ms_{0};
};

}  // namespace board::events

// The board's clock. The server runs on real time, optionally sped up for
// demonstrations; tests drive a virtual clock by hand.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace board::events {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds on the board's monotonic time line.
    virtual int64_t now_ms() const = 0;
    // Calendar time in seconds on the board's (possibly scaled) time line.
    virtual std::time_t wall_now() const = 0;
    // Real time until the board's time line reaches `board_ms` (zero when it
    // has already), or none when this clock never gets there by itself.
    virtual std::optional<std::chrono::nanoseconds> real_time_until(int64_t board_ms) const = 0;
};

// Real time, running `scale` times faster from the moment it is made.
class RealClock final : public Clock {
  public:
    explicit RealClock(double scale = 1.0);
    int64_t now_ms() const override;
    std::time_t wall_now() const override;
    std::optional<std::chrono::nanoseconds> real_time_until(int64_t board_ms) const override;
    double scale() const { return scale_; }

  private:
    double scale_;
    std::chrono::steady_clock::time_point start_;
    std::time_t start_wall_;
};

// A clock that only moves when told to: a time ahead of it never comes by
// itself. It may be read on another thread than the one that moves it (a
// status page on an I/O thread).
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(std::time_t wall_start = 1767225600) : wall_start_(wall_start) {}
    int64_t now_ms() const override { return now_ms_.load(std::memory_order_relaxed); }
    std::time_t wall_now() const override { return wall_start_ + now_ms() / 1000; }
    std::optional<std::chrono::nanoseconds> real_time_until(int64_t board_ms) const override {
        if (board_ms <= now_ms()) return std::chrono::nanoseconds::zero();
        return std::nullopt;
    }
    void advance_ms(int64_t ms) { now_ms_.fetch_add(ms, std::memory_order_relaxed); }

  private:
    std::time_t wall_start_;
    std::atomic<int64_t> now_ms_{0};
};

}  // namespace board::events

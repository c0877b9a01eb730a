#include "events/clock.h"

#include <algorithm>
#include <cmath>

namespace board::events {

namespace {

// Far enough for any due time, near enough that no conversion overflows.
constexpr double HORIZON_MS = 0x1p62;

}  // namespace

int64_t Clock::calendar_at(int64_t real_ms) const {
    return static_cast<int64_t>(
        std::min(std::floor(static_cast<double>(real_ms) * scale_), HORIZON_MS));
}

int64_t Clock::real_ms_at(int64_t calendar_ms) const {
    if (calendar_ms <= 0) return 0;
    auto real = static_cast<int64_t>(
        std::min(std::ceil(static_cast<double>(calendar_ms) / scale_), HORIZON_MS));
    // The division's rounding, mended so that `real` is the very first.
    while (real < static_cast<int64_t>(HORIZON_MS) && calendar_at(real) < calendar_ms)
        ++real;
    while (real > 0 && calendar_at(real - 1) >= calendar_ms)
        --real;
    return real;
}

RealClock::RealClock(double scale)
    : Clock(scale), start_(std::chrono::steady_clock::now()), start_wall_(std::time(nullptr)) {}

int64_t RealClock::now_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - start_).count();
}

std::optional<std::chrono::nanoseconds> RealClock::real_time_until(int64_t real_ms) const {
    using namespace std::chrono;
    const double offset_ns = static_cast<double>(real_ms) * 1e6;
    const double elapsed_ns =
        static_cast<double>(duration_cast<nanoseconds>(steady_clock::now() - start_).count());
    if (offset_ns <= elapsed_ns) return nanoseconds::zero();
    // A time beyond any real horizon is capped at a year: the wait is armed
    // again when it ends.
    constexpr double YEAR_NS = 365.0 * 24 * 3600 * 1e9;
    return nanoseconds(static_cast<int64_t>(std::min(offset_ns - elapsed_ns, YEAR_NS)));
}

}  // namespace board::events

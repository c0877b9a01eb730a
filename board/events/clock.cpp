#include "events/clock.h"

#include <algorithm>
#include <cmath>

namespace board::events {

RealClock::RealClock(double scale)
    : scale_(scale > 0 ? scale : 1.0), start_(std::chrono::steady_clock::now()),
      start_wall_(std::time(nullptr)) {}

int64_t RealClock::now_ms() const {
    using namespace std::chrono;
    const auto real = duration_cast<nanoseconds>(steady_clock::now() - start_).count();
    return static_cast<int64_t>(static_cast<double>(real) * scale_ / 1e6);
}

std::time_t RealClock::wall_now() const {
    return start_wall_ + now_ms() / 1000;
}

std::optional<std::chrono::nanoseconds> RealClock::real_time_until(int64_t board_ms) const {
    using namespace std::chrono;
    // The board's millisecond `board_ms` begins at this real offset from the
    // start; rounded up, with a microsecond to spare for the floating-point
    // error of now_ms(), so that a wake-up is never early.
    const double offset_ns = std::ceil(static_cast<double>(board_ms) * 1e6 / scale_) + 1e3;
    const double elapsed_ns =
        static_cast<double>(duration_cast<nanoseconds>(steady_clock::now() - start_).count());
    if (offset_ns <= elapsed_ns) return nanoseconds::zero();
    // A time beyond any real horizon (a far future, a tiny scale) is capped
    // at a year: the wait is armed again when it ends.
    constexpr double YEAR_NS = 365.0 * 24 * 3600 * 1e9;
    return nanoseconds(static_cast<int64_t>(std::min(offset_ns - elapsed_ns, YEAR_NS)));
}

}  // namespace board::events

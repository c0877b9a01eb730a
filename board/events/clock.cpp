#include "events/clock.h"

#include <chrono>

namespace board::events {

static int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

RealClock::RealClock(double scale)
    : scale_(scale > 0 ? scale : 1.0), start_steady_ms_(steady_ms()),
      start_wall_(std::time(nullptr)) {}

int64_t RealClock::now_ms() const {
    return static_cast<int64_t>(static_cast<double>(steady_ms() - start_steady_ms_) * scale_);
}

std::time_t RealClock::wall_now() const {
    return start_wall_ + now_ms() / 1000;
}

}  // namespace board::events

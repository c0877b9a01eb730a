#include "lines/refusal_log.h"

#include "core/log_line.h"
#include "lines/hall.h"

namespace board::lines {

namespace {
constexpr std::size_t SWEEP_AT = 4096;  // places kept before old ones are swept out
}

RefusalLog::RefusalLog(std::function<void(const std::string&)> write,
                       std::function<Clock::time_point()> now)
    : write_(write ? std::move(write)
                   : [](const std::string& line) { log_watched("%s", line.c_str()); }),
      now_(now ? std::move(now) : [] { return Clock::now(); }) {}

void RefusalLog::refused(const std::string& address, const std::string& front_end,
                         const std::string& why) {
    const Clock::time_point now = now_();
    const std::string place = Hall::place_of(address);
    auto it = places_.find(place);
    if (it != places_.end() && now - it->second.since < INTERVAL) {
        ++it->second.more;
        it->second.why = front_end + ": " + why;
        return;
    }
    if (it != places_.end() && it->second.more > 0)
        write_(std::to_string(it->second.more) + " more connection" +
               (it->second.more == 1 ? "" : "s") + " from " + place +
               " refused within a minute of the one logged (last: " + it->second.why + ")");
    write_(front_end + " from " + place + " refused: " + why);
    if (places_.size() >= SWEEP_AT) forget_old(now);
    places_[place] = Place{now, 0, front_end + ": " + why};
}

void RefusalLog::forget_old(Clock::time_point now) {
    // What is older than a minute has nothing left to say but its count,
    // which goes with it: the log had the place's first refusal.
    for (auto it = places_.begin(); it != places_.end();)
        it = now - it->second.since >= INTERVAL ? places_.erase(it) : std::next(it);
}

}  // namespace board::lines

// Connections turned away, in the log once per place and minute: the first
// refusal of a place is logged as it happens, the rest of that minute are
// counted and said in one line with the next refusal after it. A flood of
// connections so never floods the log, and fail2ban still sees each place.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace board::lines {

class RefusalLog {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds INTERVAL{60};

    // `write` takes each log line (the board's log unless a test gives one);
    // `now` tells the time (real time: a person's flood, not the board's clock).
    explicit RefusalLog(std::function<void(const std::string&)> write = {},
                        std::function<Clock::time_point()> now = {});

    // A connection from `address` was turned away for `why` ("all lines are
    // busy"), on `front_end` ("telnet").
    void refused(const std::string& address, const std::string& front_end, const std::string& why);

  private:
    struct Place {
        Clock::time_point since;  // the first refusal of this minute
        int more = 0;             // refused since, not yet said
        std::string why;          // the last reason
    };
    void forget_old(Clock::time_point now);

    std::function<void(const std::string&)> write_;
    std::function<Clock::time_point()> now_;
    std::map<std::string, Place> places_;
};

}  // namespace board::lines

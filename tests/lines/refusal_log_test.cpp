#include "lines/refusal_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board::lines {
namespace {

using namespace std::chrono_literals;

struct Logged {
    std::vector<std::string> lines;
    RefusalLog::Clock::time_point now{};
    RefusalLog log{[this](const std::string& l) { lines.push_back(l); }, [this] { return now; }};
};

// A flood from one place is one line a minute, its count said with the next;
// another place has lines of its own; an IPv6 /64 is one place.
TEST(RefusalLog, EachPlaceIsLoggedOnceAMinuteWithItsCount) {
    Logged t;
    for (int i = 0; i < 100; ++i)
        t.log.refused("2001:db8::" + std::to_string(i + 1), "telnet", "too many logging on");
    t.log.refused("192.0.2.9", "SSH", "no room to log on");
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0], "telnet from 2001:db8::/64 refused: too many logging on");
    EXPECT_EQ(t.lines[1], "SSH from 192.0.2.9 refused: no room to log on");
    t.now += 59s;
    t.log.refused("2001:db8::7", "web call", "no room to log on");
    EXPECT_EQ(t.lines.size(), 2u);
    t.now += 1s;
    t.log.refused("2001:db8::7", "telnet", "too many logging on");
    ASSERT_EQ(t.lines.size(), 4u);
    EXPECT_EQ(t.lines[2], "100 more connections from 2001:db8::/64 refused within a minute of "
                          "the one logged (last: web call: no room to log on)");
    EXPECT_EQ(t.lines[3], "telnet from 2001:db8::/64 refused: too many logging on");
}

}  // namespace
}  // namespace board::lines

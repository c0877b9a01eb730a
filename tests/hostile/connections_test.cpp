// Too many callers, and callers who take a line and then do nothing, or
// vanish half-way.
#include "hostile_fixture.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace hostile {
namespace {

using Callers = std::vector<std::unique_ptr<Caller>>;

// Reads from every caller at once until each has either been disconnected
// or seen `prompt`, or the time is up.
void settle(Callers& callers, const std::string& prompt, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<bool> done(callers.size(), false);
    std::size_t left = callers.size();
    while (left > 0 && std::chrono::steady_clock::now() < deadline) {
        // Callers that are done drop out of the poll set, so positions in `fds` and `callers`
        // differ; `which` maps one to the other. With callers 0 and 2 left, which[1] is 2.
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < callers.size(); ++i) {
            if (done[i]) continue;
            fds.push_back({callers[i]->fd(), POLLIN, 0});
            which.push_back(i);
        }
        // The 100 ms limit brings the loop back to its deadline check even when no caller receives
        // anything.
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            Caller& c = *callers[which[k]];
            // This call also takes in the waiting bytes, which nothing else in the loop does, so
            // it has to come before the search in received().
            const bool open = !c.closed_by_board(0ms);
            if (!open || c.received().find(prompt) != std::string::npos) {
                done[which[k]] = true;
                --left;
            }
        }
    }
}

// Forty silent connections from one address hold four places in the hall;
// the rest are told why at once, and a caller from elsewhere logs on.
TEST_F(HostileTest, OneAddressHoldsItsShareOfTheHall) {
    Callers callers;
    int prompts = 0, refused = 0;
    for (int i = 0; i < 40; ++i) {
        callers.push_back(std::make_unique<Caller>(board_.port(), "127.4.0.1"));
        if (callers.back()->expect("User-ID: "))
            ++prompts;
        else if (callers.back()->transcript().find(
                     "Too many calls from your address are logging on.") != std::string::npos &&
                 callers.back()->closed_by_board(0ms))
            ++refused;
    }
    EXPECT_EQ(prompts, 4);  // connections_per_address
    EXPECT_EQ(refused, 36);
    EXPECT_EQ(normal_visit(board_.port(), kAlice, kAlicePassword), "");
    callers.clear();
    expect_board_unharmed(kLogonChanges);
}

TEST_F(HostileTest, AThousandCallersAtOnceFindTheLinesBusy) {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    ASSERT_GE(r.rlim_cur, 1100u);

    Callers callers;
    for (int i = 0; i < 1000; ++i) {
        callers.push_back(std::make_unique<Caller>(board_.port(), stranger(i)));
        ASSERT_TRUE(callers.back()->connected()) << "caller " << i;
    }
    settle(callers, "User-ID: ", 30s);
    int served = 0, busy = 0;
    for (auto& c : callers) {
        const bool prompt = c->received().find("User-ID: ") != std::string::npos;
        const bool told = c->received().find("All lines are busy") != std::string::npos;
        if (prompt && !told) ++served;
        if (told && !prompt && c->closed_by_board(0ms)) ++busy;
    }
    // They wait in the hall, turned away at random once it is three quarters full,
    // never past its slots; the rest are told to call again.
    EXPECT_GE(served, 3 * kLogonSlots / 4);
    EXPECT_LE(served, kLogonSlots);
    EXPECT_EQ(served + busy, 1000);
    EXPECT_TRUE(wait_for_lines(served));
    EXPECT_TRUE(none_on_a_line(who())) << who();
    callers.clear();
    expect_board_unharmed();
}

// A hall of 64 slots: connections from 48 places, three quarters of it, are
// all taken (the random refusals start past that); past it some are turned
// away, and never one beyond its slots.
class SmallHall : public HostileTest {
    void configure() override { board_.set_option("logon_slots", "64"); }
};

TEST_F(SmallHall, FillsToThreeQuartersBeforeTurningAnyoneAway) {
    Callers callers;
    auto prompted = [&](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i) {
            callers.push_back(std::make_unique<Caller>(board_.port(), stranger(i)));
            if (callers.back()->expect("User-ID: ")) ++n;
        }
        return n;
    };
    EXPECT_EQ(prompted(0, 48), 48);
    const int more = prompted(48, 200);
    EXPECT_GT(more, 0);
    EXPECT_LE(more, 16);
    callers.clear();
    expect_board_unharmed();
}

// What a caller does after taking a line, and whether the board lets the
// line go while the caller's socket stays as it is.
struct Occupier {
    const char* name;
    void (*act)(Caller&);
    // Decides which line count the test waits for, and whether it goes on to fill the last line.
    bool line_freed;
};

void PrintTo(const Occupier& o, std::ostream* os) {
    *os << o.name;
}

const Occupier occupiers[] = {
    {"Idle", [](Caller&) {}, false},
    {"PartialLine", [](Caller& c) { c.send("Ali"); }, false},
    {"HalfClosed",
     [](Caller& c) {
         c.send("Ali");
         c.shut_down_sending();
     },
     true},
    {"Reset",
     [](Caller& c) {
         // A complete user-id and the start of a password, so the connection breaks off in the
         // middle of the logon.
         c.send("Alice\r\nses");
         c.reset();
     },
     true},
};

class Occupied : public HostileTest, public ::testing::WithParamInterface<Occupier> {};

TEST_P(Occupied, AllButOneLineDoNotKeepOutANormalCaller) {
    Callers callers;
    for (int i = 0; i < kLines - 1; ++i) {
        callers.push_back(std::make_unique<Caller>(board_.port(), stranger(i)));
        ASSERT_TRUE(callers.back()->expect("User-ID: ")) << "caller " << i;
        GetParam().act(*callers.back());
    }
    ASSERT_TRUE(wait_for_lines(GetParam().line_freed ? 0 : kLines - 1)) << who();
    EXPECT_EQ(normal_visit(board_.port(), kAlice, kAlicePassword), "");
    if (!GetParam().line_freed) {
        // They wait in the hall, not on lines: one more stranger is let in
        // to log on too.
        Caller last(board_.port(), stranger(kLines));
        EXPECT_TRUE(last.expect("User-ID: ")) << last.excerpt();
    }
    callers.clear();
    expect_board_unharmed(kLogonChanges);
}

INSTANTIATE_TEST_SUITE_P(Hostile, Occupied, ::testing::ValuesIn(occupiers),
                         [](const auto& test) { return std::string(test.param.name); });

// Callers who keep a line without ever logging on: what each sends when it
// connects, and again every 20 seconds.
struct Keeper {
    const char* name;
    const char* first;
    const char* again;
};

const Keeper keepers[] = {
    {"HalfALineThenNop", "Ali", "\xff\xf1"},
    {"HalfALineThenNegotiation", "Ali", "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"},
    {"AKeyAtATime", "A", "A"},
};

class LogonLimit : public HostileTest {
    // The limit has to be in the settings before the server starts, so it is set here and not in
    // the test body.
    void configure() override { board_.set_option("logon_minutes", "1"); }
};

TEST_F(LogonLimit, CallersWhoNeverLogOnAreLetGo) {
    Callers callers;
    std::vector<const Keeper*> kinds;
    for (const Keeper& k : keepers)
        for (int i = 0; i < 3; ++i) {
            callers.push_back(std::make_unique<Caller>(board_.port(),
                                                       stranger(static_cast<int>(callers.size()))));
            ASSERT_TRUE(callers.back()->expect("User-ID: ")) << k.name;
            callers.back()->send(k.first);
            kinds.push_back(&k);
        }
    ASSERT_TRUE(wait_for_lines(callers.size()));
    // Idle and logon limits are a minute each: all are let go well before 90 s.
    const auto start = std::chrono::steady_clock::now();
    auto next_send = start + 20s;
    std::vector<bool> gone(callers.size(), false);
    while (std::chrono::steady_clock::now() < start + 90s &&
           std::count(gone.begin(), gone.end(), false) > 0) {
        std::this_thread::sleep_for(500ms);
        const bool send_now = std::chrono::steady_clock::now() >= next_send;
        if (send_now) next_send += 20s;
        for (std::size_t i = 0; i < callers.size(); ++i)
            if (!gone[i])
                gone[i] = callers[i]->closed_by_board(0ms) ||
                          (send_now && !callers[i]->send(kinds[i]->again));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 55s) << "let go before their time";
    for (std::size_t i = 0; i < callers.size(); ++i) {
        EXPECT_TRUE(gone[i]) << kinds[i]->name << " " << i << " still holds its line";
        // A caller who keeps typing is never idle: only the logon limit ends it.
        if (std::string(kinds[i]->again) == "A") {
            EXPECT_NE(callers[i]->transcript().find("You did not log on in time. Goodbye."),
                      std::string::npos)
                << callers[i]->excerpt();
        }
    }
    EXPECT_TRUE(wait_for_lines(0)) << who();
    callers.clear();
    expect_board_unharmed();
}

}  // namespace
}  // namespace hostile

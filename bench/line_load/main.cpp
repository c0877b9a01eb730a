// line_load: callers buying at once over telnet and over another front end
// (SSH or the web's WebSocket) on one running board, and the time each front
// end takes to log a caller on.
//
//   line_load KIND TELNET_PORT PORT PREFIX PASSWORD CALLERS SECONDS LOGONS
//
// KIND is "ssh" or "web", PORT its port. Users PREFIX001.. (2 x CALLERS of
// them) must exist with PASSWORD and credits. Three phases of SECONDS: first
// CALLERS of each kind buy at once, then the KIND callers alone, then the
// telnet callers alone. With "web", a thread of its own asks for /status on
// the web port at a steady pace on the idle board (callers logged on) and
// through every phase.
//
// Prints "name value" lines: logon_ms_{telnet,KIND}_{median,p90},
// buys_{telnet,KIND} (purchases confirmed in the first phase),
// buys_per_s_{telnet,KIND}, KIND_over_telnet (the ratio of the two rates),
// buys_per_s_KIND_alone (the second phase), buys_per_s_telnet_alone (the
// third) and KIND_alone_over_telnet_alone; with "web" also
// status_ms_{idle,both,alone,telnet_alone}_{p50,p99,count} and status_failed. The web
// kind's names start with "web." so that they sit beside the SSH run's in
// one file of figures.
#include "line.h"

#include "ws_client.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using line_load::Kind;

namespace {

std::string user_name(const std::string& prefix, int n) {
    char id[16];
    std::snprintf(id, sizeof id, "%03d", n);
    return prefix + id;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Logs on and off `count` times one after the other; the milliseconds each took.
std::vector<double> logon_times(Kind kind, int port, const std::string& user,
                                const std::string& password, int count) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        auto line = line_load::log_on(kind, port, user, password, "");
        if (!line) continue;
        ms.push_back(ms_since(start));
        line->send("X\r");
        line->expect("Goodbye!", 10s);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

double at(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return -1;
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

// GET /status on a connection of its own each time (as a monitor polling the
// page would), one every `pace`, until `end`; the milliseconds from connecting
// to the whole answer, sorted. Answers other than 200 count in `failed`.
std::vector<double> poll_status(int port, Clock::time_point end, std::chrono::microseconds pace,
                                std::atomic<int>& failed) {
    std::vector<double> ms;
    for (auto next = Clock::now(); next < end; next += pace) {
        std::this_thread::sleep_until(next);
        const auto start = Clock::now();
        const auto answer = testing_support::http_get(port, "/status");
        if (answer.status == 200)
            ms.push_back(ms_since(start));
        else
            ++failed;
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9 || (std::strcmp(argv[1], "ssh") != 0 && std::strcmp(argv[1], "web") != 0)) {
        std::fprintf(stderr, "usage: line_load ssh|web TELNET_PORT PORT PREFIX PASSWORD CALLERS "
                             "SECONDS LOGONS\n");
        return 2;
    }
    const Kind other = std::strcmp(argv[1], "ssh") == 0 ? Kind::ssh : Kind::web;
    const std::string name = line_load::kind_name(other);
    const int telnet_port = std::atoi(argv[2]), other_port = std::atoi(argv[3]);
    const std::string prefix = argv[4], password = argv[5];
    const int callers = std::atoi(argv[6]), seconds = std::atoi(argv[7]),
              logons = std::atoi(argv[8]);
    const bool web = other == Kind::web;
    // The SSH run's names are kept as they were, so older kept figures still read.
    const std::string key = web ? "web." : "";
    ssh_init();

    const auto telnet_ms =
        logon_times(Kind::telnet, telnet_port, user_name(prefix, 1), password, logons);
    const auto other_ms = logon_times(other, other_port, user_name(prefix, 2), password, logons);

    // Every caller logs on and enters Lumbola; then in each phase the callers
    // of that phase buy from one moment on.
    constexpr int kLogonsAtOnce = 8;
    constexpr int kPhases = 3;  // both kinds, the other kind alone, telnet alone
    std::atomic<int> ready{0}, failed{0}, logging_on{0}, phase_started{0};
    std::atomic<int> phase_done[kPhases] = {0, 0, 0};
    std::atomic<long> bought[kPhases][2] = {{0, 0}, {0, 0}, {0, 0}};
    Clock::time_point ends[kPhases];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2 * callers; ++i) {
        threads.emplace_back([&, i] {
            const bool is_other = i % 2 == 1;
            const Kind kind = is_other ? other : Kind::telnet;
            // A few logons at a time: the board checks a few passwords at once
            // and turns the rest away.
            while (logging_on.fetch_add(1) >= kLogonsAtOnce) {
                --logging_on;
                std::this_thread::sleep_for(1ms);
            }
            auto line = line_load::log_on(
                kind, is_other ? other_port : telnet_port, user_name(prefix, i + 1), password,
                "127.0." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200));
            --logging_on;
            bool working = line && line->send("1\r") && line->expect("Command: ", 30s);
            if (!working) {
                std::fprintf(stderr, "%s caller %d did not reach Lumbola [%s]\n",
                             line_load::kind_name(kind), i + 1,
                             line ? line->excerpt().c_str() : "");
                ++failed;
            }
            ++ready;
            for (int phase = 0; phase < kPhases; ++phase) {
                // Waits without waking: a poll of every caller's thread would
                // take the cores the board and the status requests need.
                for (int seen = phase_started; seen <= phase; seen = phase_started)
                    phase_started.wait(seen);
                long n = 0;
                const bool buys = phase == 0 || (phase == 1) == is_other;
                while (working && buys && Clock::now() < ends[phase]) {
                    if (!line->send("E\r") || !line->expect("Your entry is in the draw", 30s) ||
                        !line->send("\r") || !line->expect("Command: ", 30s)) {
                        std::fprintf(stderr, "%s caller %d stopped buying\n",
                                     line_load::kind_name(kind), i + 1);
                        ++failed;
                        working = false;
                        break;
                    }
                    ++n;
                }
                bought[phase][is_other ? 1 : 0] += n;
                ++phase_done[phase];
            }
            if (working) {
                line->send("X\rX\r");
                line->expect("Goodbye!", 10s);
            }
        });
    }
    while (ready < 2 * callers)
        std::this_thread::sleep_for(10ms);

    // The status page is asked for every 5 ms: some 200 answers a second.
    constexpr auto kPace = 5ms;
    std::atomic<int> status_failed{0};
    std::vector<double> status_ms[kPhases + 1];  // idle, then each phase
    if (web) status_ms[0] = poll_status(other_port, Clock::now() + 1s, kPace, status_failed);
    for (int phase = 0; phase < kPhases; ++phase) {
        ends[phase] = Clock::now() + std::chrono::seconds(seconds);
        phase_started = phase + 1;
        phase_started.notify_all();
        std::thread poller;
        if (web)
            poller = std::thread([&, phase] {
                status_ms[phase + 1] = poll_status(other_port, ends[phase], kPace, status_failed);
            });
        while (phase_done[phase] < 2 * callers)
            std::this_thread::sleep_for(1ms);
        if (poller.joinable()) poller.join();
    }
    for (auto& t : threads)
        t.join();
    ssh_finalize();

    const char* k = key.c_str();
    const char* o = name.c_str();
    std::printf("%slogon_ms_telnet_median %.1f\n%slogon_ms_telnet_p90 %.1f\n", k,
                at(telnet_ms, 0.5), k, at(telnet_ms, 0.9));
    std::printf("%slogon_ms_%s_median %.1f\n%slogon_ms_%s_p90 %.1f\n", k, o, at(other_ms, 0.5), k,
                o, at(other_ms, 0.9));
    const double t = static_cast<double>(bought[0][0]) / seconds,
                 s = static_cast<double>(bought[0][1]) / seconds;
    std::printf("%sbuys_telnet %ld\n%sbuys_%s %ld\n", k, bought[0][0].load(), k, o,
                bought[0][1].load());
    std::printf("%sbuys_per_s_telnet %.1f\n%sbuys_per_s_%s %.1f\n", k, t, k, o, s);
    std::printf("%s%s_over_telnet %.2f\n", k, o, t > 0 ? s / t : 0.0);
    const double alone = static_cast<double>(bought[1][1]) / seconds,
                 telnet_alone = static_cast<double>(bought[2][0]) / seconds;
    std::printf("%sbuys_per_s_%s_alone %.1f\n", k, o, alone);
    std::printf("%sbuys_per_s_telnet_alone %.1f\n", k, telnet_alone);
    std::printf("%s%s_alone_over_telnet_alone %.2f\n", k, o,
                telnet_alone > 0 ? alone / telnet_alone : 0.0);
    if (web) {
        const char* when[] = {"idle", "both", "alone", "telnet_alone"};
        for (int i = 0; i <= kPhases; ++i)
            std::printf("%sstatus_ms_%s_p50 %.3f\n%sstatus_ms_%s_p99 %.3f\n%sstatus_ms_%s_count "
                        "%zu\n",
                        k, when[i], at(status_ms[i], 0.5), k, when[i], at(status_ms[i], 0.99), k,
                        when[i], status_ms[i].size());
        std::printf("%sstatus_failed %d\n", k, status_failed.load());
    }
    std::printf("%s%s_callers %d\n%sfailed_callers %d\n", k, o, callers, k, failed.load());
    return failed == 0 && status_failed == 0 ? 0 : 1;
}

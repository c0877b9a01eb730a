// ssh_load: callers buying at once over SSH and over telnet on one running
// board, and the time each front end takes to log a caller on.
//
//   ssh_load TELNET_PORT SSH_PORT PREFIX PASSWORD CALLERS SECONDS LOGONS
//
// Users PREFIX001.. (2 x CALLERS of them) must exist with PASSWORD and
// credits. Prints "name value" lines: logon_ms_{telnet,ssh}_{median,p90},
// buys_{telnet,ssh} (purchases confirmed in SECONDS), buys_per_s_* and
// ssh_over_telnet (the ratio of the two rates).
#include "line.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string user_name(const std::string& prefix, int n) {
    char id[16];
    std::snprintf(id, sizeof id, "%03d", n);
    return prefix + id;
}

using Logon = std::unique_ptr<ssh_load::Line> (*)(int, const std::string&, const std::string&,
                                                  const std::string&);

// Logs on and off `count` times one after the other; the milliseconds each took.
std::vector<double> logon_times(Logon logon, int port, const std::string& user,
                                const std::string& password, int count) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        auto line = logon(port, user, password, "");
        if (!line) continue;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: ssh_load TELNET_PORT SSH_PORT PREFIX PASSWORD CALLERS SECONDS "
                             "LOGONS\n");
        return 2;
    }
    const int telnet_port = std::atoi(argv[1]), ssh_port = std::atoi(argv[2]);
    const std::string prefix = argv[3], password = argv[4];
    const int callers = std::atoi(argv[5]), seconds = std::atoi(argv[6]),
              logons = std::atoi(argv[7]);
    ssh_init();

    const auto telnet_ms =
        logon_times(ssh_load::telnet_logon, telnet_port, user_name(prefix, 1), password, logons);
    const auto ssh_ms =
        logon_times(ssh_load::ssh_logon, ssh_port, user_name(prefix, 2), password, logons);

    // Every caller logs on and enters Lumbola; then all buy from one moment on.
    constexpr int kLogonsAtOnce = 8;
    std::atomic<int> ready{0}, failed{0}, logging_on{0};
    std::atomic<bool> go{false};
    std::atomic<long> bought[2] = {0, 0};
    Clock::time_point end;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2 * callers; ++i) {
        threads.emplace_back([&, i] {
            const bool ssh = i % 2 == 1;
            // A few logons at a time: the board checks a few passwords at once
            // and turns the rest away.
            while (logging_on.fetch_add(1) >= kLogonsAtOnce) {
                --logging_on;
                std::this_thread::sleep_for(1ms);
            }
            auto line = (ssh ? ssh_load::ssh_logon : ssh_load::telnet_logon)(
                ssh ? ssh_port : telnet_port, user_name(prefix, i + 1), password,
                "127.0." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200));
            --logging_on;
            if (!line || !line->send("1\r") || !line->expect("Command: ", 30s)) {
                std::fprintf(stderr, "%s caller %d did not reach Lumbola [%s]\n",
                             ssh ? "SSH" : "telnet", i + 1, line ? line->unread().c_str() : "");
                ++failed;
                ++ready;
                return;
            }
            ++ready;
            while (!go)
                std::this_thread::sleep_for(1ms);
            long n = 0;
            while (Clock::now() < end) {
                if (!line->send("E\r") || !line->expect("Your entry is in the draw", 30s) ||
                    !line->send("\r") || !line->expect("Command: ", 30s)) {
                    std::fprintf(stderr, "%s caller %d stopped buying\n", ssh ? "SSH" : "telnet",
                                 i + 1);
                    ++failed;
                    break;
                }
                ++n;
            }
            bought[ssh ? 1 : 0] += n;
            line->send("X\rX\r");
            line->expect("Goodbye!", 10s);
        });
    }
    while (ready < 2 * callers)
        std::this_thread::sleep_for(10ms);
    end = Clock::now() + std::chrono::seconds(seconds);
    go = true;
    for (auto& t : threads)
        t.join();
    ssh_finalize();

    std::printf("logon_ms_telnet_median %.1f\nlogon_ms_telnet_p90 %.1f\n", at(telnet_ms, 0.5),
                at(telnet_ms, 0.9));
    std::printf("logon_ms_ssh_median %.1f\nlogon_ms_ssh_p90 %.1f\n", at(ssh_ms, 0.5),
                at(ssh_ms, 0.9));
    const double t = static_cast<double>(bought[0]) / seconds,
                 s = static_cast<double>(bought[1]) / seconds;
    std::printf("buys_telnet %ld\nbuys_ssh %ld\nbuys_per_s_telnet %.1f\nbuys_per_s_ssh %.1f\n",
                bought[0].load(), bought[1].load(), t, s);
    std::printf("ssh_over_telnet %.2f\nssh_callers %d\nfailed_callers %d\n", t > 0 ? s / t : 0.0,
                callers, failed.load());
    return failed == 0 ? 0 : 1;
}

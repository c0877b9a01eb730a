// GET /status on the web port for as long as a command runs (the sysop's
// cleanup; "sleep 1" for the floor), as monitors poll it: 8 of them, each
// asking every 5 ms on a connection of its own, so that a cleanup of a tenth
// of a second sees some 160 requests, held ones among them; the time from
// connecting to the whole answer.
//
//   status_poll WEB_PORT CMD
//
// Prints status_{p50,p99,count}, status_failed (answers other than 200) and
// seconds; the command's exit status decides the program's with
// status_failed.
#include "ws_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr auto kPace = 5ms;
constexpr int kPollers = 8;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double at(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return -1;
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

// One request every kPace from `first` on until `done` says so; the
// milliseconds.
template <class Done>
std::vector<double> poll(int port, Clock::time_point first, int& failed, Done done) {
    std::vector<double> ms;
    for (auto next = first; !done(); next += kPace) {
        std::this_thread::sleep_until(next);
        const auto start = Clock::now();
        const auto answer = testing_support::http_get(port, "/status");
        if (answer.status == 200)
            ms.push_back(ms_since(start));
        else
            ++failed;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: status_poll WEB_PORT CMD\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string command = argv[2];
    std::atomic<bool> ran{false};
    int status = 0;
    const auto start = Clock::now();
    std::thread run([&] {
        status = std::system(command.c_str());
        ran = true;
    });
    // The pollers take turns: one request every kPace / kPollers in all.
    std::vector<std::vector<double>> each(kPollers);
    std::vector<int> failures(kPollers, 0);
    std::vector<std::thread> pollers;
    for (int i = 0; i < kPollers; ++i)
        pollers.emplace_back([&, i] {
            each[i] =
                poll(port, start + i * kPace / kPollers, failures[i], [&] { return ran.load(); });
        });
    for (auto& t : pollers)
        t.join();
    run.join();
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < kPollers; ++i) {
        ms.insert(ms.end(), each[i].begin(), each[i].end());
        failed += failures[i];
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "status_p50 %.3f\nstatus_p99 %.3f\nstatus_count %zu\nstatus_failed %d\nseconds %.3f\n",
        at(ms, 0.5), at(ms, 0.99), ms.size(), failed, ms_since(start) / 1000);
    return status == 0 && failed == 0 ? 0 : 1;
}

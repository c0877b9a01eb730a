// Keystroke echo at a line prompt for as long as a command runs (the sysop's
// cleanup; "sleep 1" for the floor): CALLERS telnet callers, each from a
// loopback address of its own, let the board echo, wait at the User-ID
// prompt and type one key at a time, a letter and then the BS that erases
// it, each 10 ms after the last key's echo came; the time from a key to its
// echo. Every key sent while the command runs counts, however late its echo.
//
//   echo_probe PORT CALLERS CMD
//
// Prints echo_p50, echo_p99, echo_max (ms), echo_count and seconds; the
// command's exit status is the program's, or 1 when a caller was lost.
#include "telnet_client.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr auto kPause = 10ms;
constexpr auto kLastEchoWait = 10s;

struct Typist {
    testing_support::TelnetClient line{0ms, false};
    bool at_prompt = false;
    bool letter_next = true;
    bool waiting = false;  // a key is out, its echo not yet come
    bool counted = false;  // that key was sent while the command ran
    Clock::time_point sent_at, due;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double at(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return -1;
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: echo_probe PORT CALLERS CMD\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int callers = std::atoi(argv[2]);
    const std::string command = argv[3];
    std::vector<std::unique_ptr<Typist>> typists;
    for (int i = 0; i < callers; ++i) {
        auto t = std::make_unique<Typist>();
        t->line.set_source("127.4." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
        if (!t->line.connect(port)) {
            std::fprintf(stderr, "echo_probe: caller %d could not connect\n", i);
            return 1;
        }
        t->line.set_nonblocking();
        t->line.send("\xff\xfd\x01", false);  // DO ECHO: the board echoes
        typists.push_back(std::move(t));
    }
    // Everyone at the prompt first, each key's echo seen once.
    for (auto& t : typists) {
        if (!t->line.expect("User-ID: ", 10s)) {
            std::fprintf(stderr, "echo_probe: no User-ID prompt\n");
            return 1;
        }
    }
    std::atomic<bool> ran{false};
    int status = 0;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < typists.size(); ++i)
        typists[i]->due = start + kPause * static_cast<long>(i) / callers;
    std::thread run([&] {
        status = std::system(command.c_str());
        ran = true;
    });
    std::vector<double> echoes;
    std::vector<pollfd> fds(typists.size());
    bool lost = false;
    Clock::time_point ended{};
    for (;;) {
        const bool running = !ran.load();
        if (!running && ended == Clock::time_point{}) ended = Clock::now();
        const bool waiting = std::any_of(typists.begin(), typists.end(),
                                         [](const auto& t) { return t->waiting && t->counted; });
        if (!running && (!waiting || Clock::now() - ended > kLastEchoWait)) break;
        const auto now = Clock::now();
        for (auto& t : typists) {
            if (t->waiting || now < t->due || !running) continue;
            t->sent_at = now;
            t->waiting = true;
            t->counted = true;
            if (!t->line.send(t->letter_next ? "a" : "\b", false)) lost = true;
        }
        for (std::size_t i = 0; i < typists.size(); ++i)
            fds[i] = pollfd{typists[i]->line.fd(), POLLIN, 0};
        poll(fds.data(), fds.size(), 1);
        for (std::size_t i = 0; i < typists.size(); ++i) {
            Typist& t = *typists[i];
            if (!(fds[i].revents & POLLIN)) continue;
            if (!t.line.receive_available()) lost = true;
            if (!t.waiting || !t.line.take_through(t.letter_next ? "a" : "\b \b")) continue;
            const auto came = Clock::now();
            echoes.push_back(ms(came - t.sent_at));
            t.waiting = false;
            t.letter_next = !t.letter_next;
            t.due = came + kPause;
        }
        if (lost) break;
    }
    run.join();
    std::sort(echoes.begin(), echoes.end());
    std::printf("echo_p50 %.3f\necho_p99 %.3f\necho_max %.3f\necho_count %zu\nseconds %.3f\n",
                at(echoes, 0.5), at(echoes, 0.99), echoes.empty() ? -1.0 : echoes.back(),
                echoes.size(), ms(Clock::now() - start) / 1000);
    if (lost) std::fprintf(stderr, "echo_probe: a caller was lost\n");
    return status == 0 && !lost ? 0 : 1;
}

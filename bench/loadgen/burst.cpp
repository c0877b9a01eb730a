#include "burst.h"

#include "caller.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/epoll.h>
#include <unistd.h>
#include <vector>

namespace loadgen {

namespace {

constexpr std::string_view BUSY = "The board is busy";
constexpr std::string_view WAIT = "please wait a moment";
constexpr auto BURST_TIMEOUT = std::chrono::seconds(120);

}  // namespace

BurstResult logon_burst(int port, const std::string& prefix, const std::string& password,
                        int count) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) throw std::runtime_error("epoll_create1 failed");
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < count; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "%03d", i + 1);
        callers.push_back(std::make_unique<Caller>(
            prefix + n, "127.4." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)));
    }
    BurstResult r;
    const auto start = Clock::now();
    for (auto& c : callers) {
        c->connect(port);
        c->step = Caller::Step::user_id;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.ptr = c.get();
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, c->fd(), &ev) != 0)
            throw std::runtime_error("epoll_ctl failed");
    }
    using S = Caller::Step;
    int answered = 0;
    const auto finish = [&](Caller& c, int& counter) {
        ++counter;
        ++answered;
        c.step = S::ready;
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd(), nullptr);
    };
    while (answered < count) {
        if (Clock::now() - start > BURST_TIMEOUT) {
            close(epoll);
            throw std::runtime_error("the burst was not answered in time");
        }
        epoll_event events[512];
        const int n = epoll_wait(epoll, events, 512, 1000);
        for (int i = 0; i < n; ++i) {
            Caller& c = *static_cast<Caller*>(events[i].data.ptr);
            if (c.step == S::ready) continue;
            const bool open = c.receive();
            if (c.holds(BUSY) || (!open && c.step != S::ready)) {
                finish(c, r.busy);
                continue;
            }
            if (c.step == S::user_id && c.take_through("User-ID: ")) {
                c.send_line(c.user_id());
                c.step = S::password;
            }
            if (c.step == S::password && c.take_through("Password: ")) {
                c.send_line(password);
                c.step = S::main_menu;
            }
            if (c.step == S::main_menu && c.take_through(WAIT)) ++r.waited;
            if (c.step == S::main_menu && c.take_through("Select: ")) finish(c, r.on);
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(epoll);
    return r;
}

}  // namespace loadgen

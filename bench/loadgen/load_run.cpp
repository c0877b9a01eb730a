#include "load_run.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <sys/epoll.h>
#include <unistd.h>

namespace loadgen {

namespace {

constexpr std::string_view BOUGHT = "Your entry is in the draw";
constexpr std::string_view COMMAND = "Command: ";
constexpr auto REPLY_TIMEOUT = std::chrono::seconds(20);

// Numbers start at 1 and have at least three digits: index 0 gives prefix001, index 41 prefix042.
std::string name(const std::string& prefix, int i) {
    char n[16];
    std::snprintf(n, sizeof n, "%03d", i + 1);
    return prefix + n;
}

// Quotes at most the last 300 bytes of the unmatched text.
[[noreturn]] void fail(const Caller& c, const std::string& why) {
    std::string tail = c.text().substr(c.text().size() > 300 ? c.text().size() - 300 : 0);
    throw std::runtime_error(c.user_id() + ": " + why + "; last text: " + tail);
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

LoadRun::LoadRun(int port, const std::string& prefix, std::string password, int count)
    : port_(port), password_(std::move(password)), epoll_(epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ < 0) throw std::runtime_error("epoll_create1 failed");
    for (int i = 0; i < count; ++i)
        callers_.push_back(
            std::make_unique<Caller>(name(prefix, i), "127.3." + std::to_string(i / 250) + "." +
                                                          std::to_string(i % 250 + 1)));
}

LoadRun::~LoadRun() {
    callers_.clear();
    close(epoll_);
}

void LoadRun::watch(Caller& c) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    // The pointer identifies the caller when an event comes. Callers are held by unique_ptr, so
    // their addresses stay put; a null pointer is reserved for the command's pidfd.
    ev.data.ptr = &c;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd(), &ev) != 0)
        throw std::runtime_error("epoll_ctl failed");
}

// Handles one batch of at most 512 events; the rest stay ready for the next call. A time-out or an
// interrupted wait runs no handler, and the calling loop just goes round again.
template <class Fn> void LoadRun::poll(int timeout_ms, Fn&& fn) {
    epoll_event events[512];
    const int n = epoll_wait(epoll_, events, 512, timeout_ms);
    for (int i = 0; i < n; ++i) {
        if (events[i].data.ptr == nullptr) {
            command_exited_ = true;
            continue;
        }
        auto& c = *static_cast<Caller*>(events[i].data.ptr);
        if (!c.receive()) fail(c, "the board hung up");
        fn(c);
    }
}

void LoadRun::log_on(int parallel) {
    std::size_t next = 0;
    int in_progress = 0, done = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    const int total = count();
    while (done < total) {
        // Tops up to `parallel` logons in progress: a new caller connects only when an earlier one
        // has reached the command prompt.
        while (in_progress < parallel && next < callers_.size()) {
            Caller& c = *callers_[next++];
            c.connect(port_);
            c.step = Caller::Step::user_id;
            watch(c);
            ++in_progress;
        }
        if (Clock::now() > deadline) throw std::runtime_error("log-on took over 300 s");
        poll(1000, [&](Caller& c) {
            using S = Caller::Step;
            if (c.holds("Logon refused") || c.holds("busy")) fail(c, "log-on refused");
            // These are separate ifs, not an else chain, because one read may bring several
            // prompts and no further event would come for text already received.
            if (c.step == S::user_id && c.take_through("User-ID: ")) {
                c.send_line(c.user_id());
                c.step = S::password;
            }
            if (c.step == S::password && c.take_through("Password: ")) {
                c.send_line(password_);
                c.step = S::main_menu;
            }
            if (c.step == S::main_menu && c.take_through("Select: ")) {
                c.send_line("1");
                c.step = S::entering;
            }
            if (c.step == S::entering && c.take_through(COMMAND)) {
                c.step = S::ready;
                --in_progress;
                ++done;
            }
        });
    }
}

PhaseResult LoadRun::run(const Phase& phase) {
    using S = Caller::Step;
    PhaseResult r;
    r.phase = phase;
    const auto seconds = [](double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    const auto begin = Clock::now();
    const auto start = begin + seconds(phase.warmup);
    // A command's running time is not known beforehand, so the window starts with an hour as its
    // bound and is cut when the command exits.
    const bool during = !phase.during.empty();
    // With a command the window ends when it exits; until then, a bound.
    auto end = start + seconds(during ? 3600 : phase.seconds);
    std::unique_ptr<Command> command;
    const bool buy = phase.mode == Mode::buy;
    const std::string_view request = buy ? "E" : "";
    // The fixed seed gives the same sequence of think times in every run.
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    // Half to one and a half times think_ms: 1000 gives pauses between 0.5 and 1.5 s, and 0 gives
    // none.
    const auto think = [&] { return seconds(phase.think_ms * spread(random) / 1000); };

    std::vector<Caller*> in_phase;
    for (int i = 0; i < phase.callers; ++i) {
        Caller& c = *callers_[static_cast<std::size_t>(i)];
        if (c.step != S::ready) fail(c, "not at the command prompt");
        c.due = begin + think();  // callers that think start out of step
        in_phase.push_back(&c);
    }
    // Callers not done with the phase: still to send, or waiting for a reply.
    auto waiting = std::count_if(in_phase.begin(), in_phase.end(),
                                 [&](const Caller* c) { return c->due < end; });
    // A caller whose next request would fall at or after the end sends no more and leaves the
    // count; the phase is over when the count reaches 0.
    auto after_reply = [&](Caller& c) {
        c.step = S::ready;
        c.due = Clock::now() + think();
        if (c.due >= end) --waiting;
    };
    // Without a command the reply's arrival must lie in the window; with one, the sending must.
    // For a window ending at 10.0 s, a request sent at 9.9 and answered at 10.2 counts only in a
    // phase with a command.
    const auto in_window = [&](const Caller& c, Clock::time_point now) {
        return during ? c.sent_at >= start && c.sent_at <= end : now >= start && now <= end;
    };
    while (waiting > 0) {
        auto now = Clock::now();
        if (during && !command && now >= start) {
            command = std::make_unique<Command>(phase.during);
            command_exited_ = false;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.ptr = nullptr;
            if (epoll_ctl(epoll_, EPOLL_CTL_ADD, command->fd(), &ev) != 0)
                throw std::runtime_error("epoll_ctl failed");
        }
        // Once end is set to now, `end > now` can't hold again on a steady clock, so this block
        // runs once per phase.
        if (command && command_exited_ && end > now) {
            end = now;
            // An exited command's pidfd stays readable and would wake every later wait at once.
            epoll_ctl(epoll_, EPOLL_CTL_DEL, command->fd(), nullptr);
            if (!command->succeeded()) throw std::runtime_error("failed: " + phase.during);
            // The count was made against the hour-long bound. Callers resting beyond the new end
            // drop out, while those with a reply outstanding stay until it comes.
            waiting = std::count_if(in_phase.begin(), in_phase.end(), [&](const Caller* c) {
                return c->step != S::ready || c->due < end;
            });
            if (waiting == 0) break;
        }
        // Waits at most 100 ms even when nobody is due, so the command's start and overdue replies
        // are noticed without any traffic.
        auto next_due = now + std::chrono::milliseconds(100);
        for (Caller* c : in_phase) {
            if (c->step == S::ready && c->due < end) {
                if (c->due <= now) {
                    c->send_line(request);
                    c->step = S::request;
                } else {
                    next_due = std::min(next_due, c->due);
                }
            } else if (c->step != S::ready && now - c->sent_at > REPLY_TIMEOUT) {
                fail(*c, "no reply");
            }
        }
        // Rounded up, since a caller due in 0.4 ms would otherwise give a wait of 0 and spin until
        // its time.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_due - now).count();
        poll(static_cast<int>(std::max<long>(wait, 0)), [&](Caller& c) {
            if (c.step == S::request && c.take_through(buy ? BOUGHT : COMMAND)) {
                now = Clock::now();
                // Counts purchases from the warm-up and after the end as well, unlike replies.
                if (buy) ++r.purchases_total;
                if (in_window(c, now)) {
                    ++r.replies;
                    // Taken before the follow-up line goes out, because send_line overwrites
                    // sent_at.
                    r.reply_ms.push_back(ms_between(c.sent_at, now));
                }
                if (!buy) return after_reply(c);
                // After a purchase the next line shows the status again.
                c.send_line("");
                c.step = S::follow_up;
            }
            if (c.step == S::follow_up && c.take_through(COMMAND)) after_reply(c);
        });
    }
    // The real length of the window, which for a command is the time until its exit was seen.
    r.seconds = std::chrono::duration<double>(end - start).count();
    return r;
}

}  // namespace loadgen

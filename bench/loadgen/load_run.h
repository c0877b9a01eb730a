// Drives many callers on one epoll loop: logs them all on into Lumbola, then
// runs timed phases in which some of them buy entries or view the status.
#pragma once

#include "caller.h"
#include "command.h"

#include <memory>
#include <string>
#include <vector>

namespace loadgen {

enum class Mode { buy, view };

struct Phase {
    Mode mode = Mode::view;
    int callers = 0;      // the first `callers` callers take part
    double warmup = 1;    // seconds before the window
    double seconds = 4;   // the measuring window
    double think_ms = 0;  // pause after a reply (0: the next request at once)
    // When set, the window is instead the time this shell command runs,
    // started after the warm-up, and a reply counts when its request was
    // sent in the window.
    std::string during;
};

struct PhaseResult {
    Phase phase;
    double seconds = 0;                // the measuring window
    std::int64_t replies = 0;          // measured replies that arrived in the window
    std::vector<double> reply_ms;      // their reply times
    std::int64_t purchases_total = 0;  // every purchase confirmed, warm-up included
};

class LoadRun {
  public:
    // Callers PREFIX001, PREFIX002, ... with one password.
    LoadRun(int port, const std::string& prefix, std::string password, int count);
    ~LoadRun();
    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;

    // Every caller to Lumbola's command prompt, at most `parallel` logging on
    // at once (the board refuses a flood of password checks).
    void log_on(int parallel);
    // The phase's callers send requests, each waiting for its reply (and
    // then thinking a while, uniformly 0.5 to 1.5 times think_ms) before the
    // next; replies are counted in the window only.
    PhaseResult run(const Phase& phase);
    int count() const { return static_cast<int>(callers_.size()); }

  private:
    // Waits up to timeout_ms and handles what arrived; fn(caller) per ready
    // one. A watched command's exit sets command_exited_.
    template <class Fn> void poll(int timeout_ms, Fn&& fn);
    void watch(Caller& c);

    int port_;
    std::string password_;
    int epoll_ = -1;
    std::vector<std::unique_ptr<Caller>> callers_;
    bool command_exited_ = false;
};

}  // namespace loadgen

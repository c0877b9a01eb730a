// loadgen: telnet callers against a running board on loopback. Every caller
// logs on and enters Lumbola. Then, for each count K, the first K callers buy
// entries as fast as the replies come, and view the status as fast as the
// replies come; with --think-ms T they view it once more pausing about T ms
// after every reply, as callers at keyboards would. Each phase runs --rounds
// times, the phases taking turns, so that a passing disk stall on a shared
// machine hits one round and not a whole figure. With --during CMD the phases
// view the status only, and each window is the time CMD runs (started after
// the warm-up). One line per phase:
//   MODE K THINK_MS REPLIES_PER_S P50_MS P99_MS REPLIES PURCHASES_CONFIRMED
//   ROUND_P99_MIN_MS ROUND_P99_MAX_MS MAX_MS
// with the median rate over the rounds, the percentiles of every reply, and
// the least and greatest p99 of one round. With --burst N, instead, N callers
// log on all at once and one line tells how that went:
//   burst N ON BUSY WAITED SECONDS
#include "burst.h"
#include "load_run.h"
#include "percentile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    int port = 2323;
    std::string prefix = "Caller";
    std::string password = "secret";
    std::vector<int> counts{1, 16, 64, 256};
    double warmup = 0.5;
    double seconds = 2.0;
    double think_ms = 0;
    int rounds = 3;
    int logon_parallel = 8;
    bool buy = true, view = true;
    std::string during;
    int burst = 0;
};

int usage() {
    std::fputs("usage: loadgen --port N [--prefix P] [--password W] [--counts 1,16,64,256]\n"
               "               [--warmup S] [--seconds S] [--rounds N] [--think-ms T]\n"
               "               [--modes buy,view] [--logon-parallel N] [--during CMD]\n"
               "       loadgen --port N --burst N [--prefix P] [--password W]\n",
               stderr);
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (opt == "--port") {
            o.port = std::atoi(v.c_str());
        } else if (opt == "--prefix") {
            o.prefix = v;
        } else if (opt == "--password") {
            o.password = v;
        } else if (opt == "--counts") {
            o.counts.clear();
            std::istringstream in(v);
            for (std::string n; std::getline(in, n, ',');)
                o.counts.push_back(std::atoi(n.c_str()));
        } else if (opt == "--warmup") {
            o.warmup = std::atof(v.c_str());
        } else if (opt == "--seconds") {
            o.seconds = std::atof(v.c_str());
        } else if (opt == "--rounds") {
            o.rounds = std::atoi(v.c_str());
        } else if (opt == "--think-ms") {
            o.think_ms = std::atof(v.c_str());
        } else if (opt == "--modes") {
            o.buy = v.find("buy") != std::string::npos;
            o.view = v.find("view") != std::string::npos;
        } else if (opt == "--during") {
            o.during = v;
        } else if (opt == "--burst") {
            o.burst = std::atoi(v.c_str());
        } else if (opt == "--logon-parallel") {
            o.logon_parallel = std::atoi(v.c_str());
        } else {
            return false;
        }
    }
    const bool counts_ok = !o.counts.empty() && std::all_of(o.counts.begin(), o.counts.end(),
                                                            [](int k) { return k > 0; });
    return counts_ok && o.port > 0 && o.seconds > 0 && o.warmup >= 0 && o.think_ms >= 0 &&
           o.rounds > 0 && o.logon_parallel > 0 && (o.buy || o.view);
}

std::vector<loadgen::Phase> phases_of(const Options& o) {
    std::vector<loadgen::Phase> phases;
    const auto add = [&](loadgen::Mode mode, double think) {
        for (int k : o.counts)
            phases.push_back({mode, k, o.warmup, o.seconds, think, {}});
    };
    if (!o.during.empty()) {
        for (int k : o.counts)
            phases.push_back({loadgen::Mode::view, k, o.warmup, o.seconds, o.think_ms, o.during});
        return phases;
    }
    if (o.buy) add(loadgen::Mode::buy, 0);
    if (o.view) add(loadgen::Mode::view, 0);
    if (o.view && o.think_ms > 0) add(loadgen::Mode::view, o.think_ms);
    return phases;
}

// One phase over all its rounds.
struct Figure {
    std::vector<double> rates;
    std::vector<double> reply_ms;
    std::vector<double> round_p99;
    long long replies = 0, purchases = 0;
};

void report(const loadgen::Phase& p, const Figure& f) {
    const auto [low, high] = std::minmax_element(f.round_p99.begin(), f.round_p99.end());
    const double longest =
        f.reply_ms.empty() ? 0.0 : *std::max_element(f.reply_ms.begin(), f.reply_ms.end());
    std::printf("%s %d %g %.1f %.3f %.3f %lld %lld %.3f %.3f %.3f\n",
                p.mode == loadgen::Mode::buy ? "buy" : "view", p.callers, p.think_ms,
                loadgen::percentile(f.rates, 0.5), loadgen::percentile(f.reply_ms, 0.50),
                loadgen::percentile(f.reply_ms, 0.99), f.replies, f.purchases, *low, *high,
                longest);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage();
    try {
        if (o.burst > 0) {
            const loadgen::BurstResult b =
                loadgen::logon_burst(o.port, o.prefix, o.password, o.burst);
            std::printf("burst %d %d %d %d %.3f\n", o.burst, b.on, b.busy, b.waited, b.seconds);
            return 0;
        }
        loadgen::LoadRun run(o.port, o.prefix, o.password,
                             *std::max_element(o.counts.begin(), o.counts.end()));
        const auto start = loadgen::Clock::now();
        run.log_on(o.logon_parallel);
        std::fprintf(stderr, "loadgen: %d callers logged on in %.1f s\n", run.count(),
                     std::chrono::duration<double>(loadgen::Clock::now() - start).count());
        const auto phases = phases_of(o);
        std::vector<Figure> figures(phases.size());
        for (int round = 0; round < o.rounds; ++round) {
            for (std::size_t i = 0; i < phases.size(); ++i) {
                const loadgen::PhaseResult r = run.run(phases[i]);
                Figure& f = figures[i];
                f.rates.push_back(static_cast<double>(r.replies) / r.seconds);
                f.round_p99.push_back(loadgen::percentile(r.reply_ms, 0.99));
                f.reply_ms.insert(f.reply_ms.end(), r.reply_ms.begin(), r.reply_ms.end());
                f.replies += r.replies;
                f.purchases += r.purchases_total;
            }
        }
        for (std::size_t i = 0; i < phases.size(); ++i)
            report(phases[i], figures[i]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loadgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

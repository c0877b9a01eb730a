// The status page's own work, as the web front end's I/O threads do it for
// one GET /status or GET /status.json: reading the published lines and
// raffle and the logons per hour of the week, the figures, the HTML or JSON
// and the response's bytes. A full board (1,024 lines with callers, a
// call on every line every hour for 168 hours, a raffle with its 20 latest
// draws and prize texts as long as a module's) against the same board with no
// raffle published: the page as it was before the raffle.
#include "disk_folder.h"

#include "core/local_time.h"
#include "host/logon_hours.h"
#include "host/logon_log.h"
#include "host/public_raffle.h"
#include "lines/status_snapshot.h"
#include "records/store.h"
#include "web/status_answer.h"
#include "web/status_figures.h"

#include <benchmark/benchmark.h>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/serializer.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace http = boost::beast::http;
using board::web::Page;

constexpr int LINES = 1024;
// A moment well inside an hour, so that the chart's 168 bars are all full.
constexpr std::time_t NOW = 1'700'000'000 + 1800;

std::string padded(std::string text, std::size_t length, char fill) {
    text.resize(length, fill);
    return text;
}

// Every line held by a caller who is logged on.
std::shared_ptr<const board::lines::StatusSnapshot> full_lines() {
    auto s = std::make_shared<board::lines::StatusSnapshot>();
    s->lines = LINES;
    s->lines_in_use = LINES;
    for (int i = 0; i < LINES; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "Caller%04d", i + 1);
        s->user_ids.emplace_back(id);
        s->on_line.push_back({i + 1, true, id, NOW - 600, "192.0.2.1", "telnet", "Lumbola"});
    }
    return s;
}

// The raffle as the board's thread publishes it for a full board: every
// text as long as the module's fields hold (59 bytes of a prize, 29 of a
// user-id), with code page 437 letters and characters the page escapes.
std::shared_ptr<const board::RaffleSnapshot> full_raffle() {
    auto r = std::make_shared<board::RaffleSnapshot>();
    r->published = true;
    r->at = NOW - 60;
    r->jackpot = 1'234'567'890;
    r->entry_price = 25;
    r->unit = PUBLIC_UNIT_CREDITS;
    r->entries = 987'654;
    r->days_to_draw = 3;
    r->prize = padded("A week's caf\x82 <& \"free\" time> for the winner ", 59, '*');
    r->last_winner = padded("WinnerOfTheLastDraw", 29, 'x');
    r->amount_won = 1'100'000'000;
    r->prize_won = padded("Last week's prize: a r\x82sum\x82 & <modem> ", 59, '-');
    for (int i = 0; i < board::PublicRaffle::SNAPSHOT_DRAWS; ++i) {
        board::PublicDraw d;
        d.at = NOW - std::time_t{86400} * 7 * (i + 1);
        d.entries = 900'000 + i;
        d.jackpot = 1'000'000'000 + i;
        d.unit = i % 2 == 0 ? PUBLIC_UNIT_CREDITS : PUBLIC_UNIT_DAYS;
        d.winner = padded("Winner" + std::to_string(i), 29, 'y');
        d.prize = padded("Prize of draw " + std::to_string(i) + ": <caf\x82> & \"more\" ", 59, '.');
        r->draws.push_back(std::move(d));
    }
    // A row for each of the charts' 30 days and the one before them.
    for (int day = 30; day >= 0; --day)
        r->days.push_back({board::local_time_text(NOW - std::time_t{86400} * day, "%Y-%m-%d"),
                           1'000'000'000 + 1000 * day, 30'000 + day});
    return r;
}

// board.db with a logon on every line every hour of the chart, written as
// the board writes them, and the counts per hour the board reads from it
// when it opens.
class Logons {
  public:
    Logons() : folder_("lumbola-status") {
        board::records::Store store;
        store.open_database(folder_.path());
        store.begin_call();
        const std::time_t first = (NOW / 3600 - (board::web::CHART_HOURS - 1)) * 3600;
        for (int hour = 0; hour < board::web::CHART_HOURS; ++hour)
            for (int line = 0; line < LINES; ++line)
                board::record_logon(store, first + std::time_t{hour} * 3600 + line * 3);
        if (!store.commit_call().ok()) throw std::runtime_error("cannot store the logons");
        hours_.open(store);
        store.close_database();
    }
    const board::Published<board::HourlyLogons>& counts() const { return hours_.published(); }

  private:
    bench::DiskFolder folder_;
    board::LogonHours hours_;
};

Logons& logons() {
    static Logons l;
    return l;
}

// The response as the front end writes it to the socket.
std::string bytes_of(board::web::Response& res) {
    std::string out;
    http::serializer<false, http::string_body> sr(res);
    boost::beast::error_code ec;
    do {
        sr.next(ec, [&](boost::beast::error_code&, const auto& buffers) {
            std::size_t n = 0;
            for (const auto b : boost::beast::buffers_range_ref(buffers)) {
                out.append(static_cast<const char*>(b.data()), b.size());
                n += b.size();
            }
            sr.consume(n);
        });
    } while (!ec && !sr.is_done());
    if (ec) throw std::runtime_error("cannot serialize the answer: " + ec.message());
    return out;
}

void answer_status(benchmark::State& state, Page page, bool with_raffle) {
    board::lines::PublishedStatus status;
    status.publish(full_lines());
    board::PublishedRaffle raffle;
    if (with_raffle) raffle.publish(full_raffle());
    board::web::WebSettings settings;
    settings.name = "The Lumbola Board";
    settings.user_ids = true;
    settings.cleanup_hour = 4;
    auto& counts = logons().counts();
    const board::web::StatusRequest request{page, 11, false, false};
    const auto answer = [&] {
        auto res = board::web::status_answer(request, status, raffle, counts, settings, NOW);
        return std::pair{res.result_int(), bytes_of(res)};
    };
    // The page is the one meant: every line's caller, the chart's logons, and
    // the raffle's last draw only when one is published.
    const auto [code, first] = answer();
    const bool has_draw = first.find("Winner19") != std::string::npos;
    const bool has_days =
        first.find(page == Page::status ? "class=\"point\"" : "\"days\":[{") != std::string::npos;
    const auto figures = board::web::status_figures(*status.current(), *raffle.current(),
                                                    *counts.current(), settings, NOW);
    bool full_hours = figures.logons_per_hour.size() == std::size_t{board::web::CHART_HOURS};
    for (const int n : figures.logons_per_hour)
        full_hours = full_hours && n == LINES;
    if (code != 200 || first.find("Caller1024") == std::string::npos || has_draw != with_raffle ||
        has_days != with_raffle || !full_hours)
        throw std::runtime_error("the status answer is not the full page");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto [c, text] = answer();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_StatusFull(benchmark::State& state) {
    answer_status(state, Page::status, true);
}
void BM_StatusToday(benchmark::State& state) {
    answer_status(state, Page::status, false);
}
void BM_StatusJsonFull(benchmark::State& state) {
    answer_status(state, Page::status_json, true);
}
void BM_StatusJsonToday(benchmark::State& state) {
    answer_status(state, Page::status_json, false);
}

// Repetitions, interleaved by the script's flag, so that a busy moment of the
// shared machine weighs on the page and its floor alike.
void repeated(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->MinTime(0.2)->Repetitions(9)->ReportAggregatesOnly(true);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_StatusFull)->Apply(repeated);
BENCHMARK(BM_StatusToday)->Apply(repeated);
BENCHMARK(BM_StatusJsonFull)->Apply(repeated);
BENCHMARK(BM_StatusJsonToday)->Apply(repeated);

BENCHMARK_MAIN();

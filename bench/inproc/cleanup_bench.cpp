// The daily cleanup on draw day against a bare SQLite scan of the same player
// file, the memory it takes, and the player file's size per entry. The
// script runs each benchmark and size in a process of its own, so ru_maxrss
// is the peak of that run alone.
#include "bare_parts.h"
#include "disk_folder.h"
#include "memory.h"
#include "sqlite_file.h"

#include "frame/module.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int PLAYERS = 1000;  // entries are bought by this many accounts in turn

std::string player_id(int64_t entry) {
    char id[16];
    std::snprintf(id, sizeof id, "Player%04d", static_cast<int>(entry % PLAYERS));
    return id;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One board with its player file, shared by the benchmarks of one size.
class Raffle {
  public:
    Raffle() {
        board_.start_lumbola();
        board_.board().transaction([&] {
            for (int i = 0; i < PLAYERS; ++i) {
                auto a = board::accounts::make_account(player_id(i), 0, 30, "USER", 0);
                if (!board_.board().accounts().insert(a)) throw std::runtime_error("add player");
            }
        });
        base_rss_ = bench::resident_bytes();
    }

    // The player file holds `entries` entries behind its Counter record, each
    // stored as a purchase stores it. Its size per entry is taken at the first
    // fill, while the file has no free pages yet.
    void fill(int64_t entries) {
        if (entries_ > entries) draw();
        const bool first = !filled_before_;
        const int64_t bytes_before = first ? bench::used_bytes(database_path()) : 0;
        board_.board().transaction([&] {
            select_file(player_file);
            PlayerRecord record{};
            for (int64_t i = entries_; i < entries; ++i) {
                std::memset(record.user_id, 0, sizeof record.user_id);
                const std::string id = player_id(i);
                std::memcpy(record.user_id, id.data(), id.size());
                if (insert_record(&record) == 0) throw std::runtime_error("insert entry");
            }
            restore_file();
        });
        entries_ = entries;
        filled_before_ = true;
        if (first) file_bytes_ = bench::used_bytes(database_path()) - bytes_before;
    }

    void draw() {
        set_draw_day();
        board_.board().daily_cleanup();
        check_drawn();
    }

    // Tomorrow is draw day.
    void set_draw_day() {
        testing_support::change_settings(board_, [](SettingsRecord& s) { s.DBDAY = 1; });
    }

    // The cleanup drew a winner (the entry at `winner`, when known) and left
    // only the Counter record.
    void check_drawn(int64_t winner = -1) {
        if (settings.DBDAY != settings.DBRESET || settings.DBINFO != 1)
            throw std::runtime_error("the cleanup did not draw");
        char drawn[sizeof settings.DBWIN + 1];
        if (winner >= 0 && player_id(winner) != field_text(settings.DBWIN, drawn))
            throw std::runtime_error("the cleanup drew another entry than expected");
        if (bench::count_rows(database_path(), player_table) != 1)
            throw std::runtime_error("the player file was not reset");
        entries_ = 0;
    }

    testing_support::TestBoard& board() { return board_; }
    // The player file is a table of the board's database.
    std::filesystem::path database_path() const { return board_.dir() / "board.db"; }
    static constexpr const char* player_table = "\"rec:QUENDPLY.DAT\"";
    int64_t file_bytes() const { return file_bytes_; }
    int64_t base_rss() const { return base_rss_; }

  private:
    testing_support::TestBoard board_{bench::disk_board(4)};
    int64_t entries_ = 0;
    bool filled_before_ = false;
    int64_t file_bytes_ = 0;
    int64_t base_rss_ = 0;
};

Raffle& raffle() {
    static Raffle r;
    return r;
}

int iterations_for(int64_t entries) {
    if (entries <= 1000) return 20;
    if (entries <= 10000) return 10;
    if (entries <= 100000) return 4;
    return 3;
}

void BM_BareScan(benchmark::State& state, int64_t n) {
    Raffle& r = raffle();
    r.fill(n);
    bench::ReadConnection db(r.database_path());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto [rows, bytes] =
            db.scan(std::string("SELECT data FROM ") + Raffle::player_table + " ORDER BY id");
        state.SetIterationTime(seconds_since(start));
        if (rows != n + 1) throw std::runtime_error("the scan missed records");
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["entries"] = static_cast<double>(n);
}

// The next seed after `seed` whose draw among `n` entries lies between 45 %
// and 55 % of the file, left seeded with it: the walk to the winner is then
// about the same share of the file at every size, so sizes compare.
unsigned seed_near_middle(unsigned seed, int64_t n) {
    for (;;) {
        seed_random(++seed);
        const double at = static_cast<double>(random_index(n) + 1) / static_cast<double>(n);
        if (n < 20 || (at >= 0.45 && at <= 0.55)) break;
    }
    seed_random(seed);
    return seed;
}

void BM_DailyCleanup(benchmark::State& state, int64_t n) {
    Raffle& r = raffle();
    unsigned seed = 0;
    double walked = 0;
    int draws = 0;
    for (auto _ : state) {
        r.fill(n);
        r.set_draw_day();
        // The draw steps through the file up to the winner: fixed seeds make
        // the run repeatable, and where the winners lay is reported.
        seed = seed_near_middle(seed, n);
        const int64_t winner = random_index(n);
        walked += static_cast<double>(winner + 1) / static_cast<double>(n);
        ++draws;
        seed_random(seed);
        const auto start = std::chrono::steady_clock::now();
        r.board().board().daily_cleanup();
        state.SetIterationTime(seconds_since(start));
        r.check_drawn(winner);
    }
    state.counters["entries"] = static_cast<double>(n);
    state.counters["draw_at"] = walked / static_cast<double>(draws);
    state.counters["peak_rss"] = static_cast<double>(bench::max_rss_bytes());
    state.counters["base_rss"] = static_cast<double>(r.base_rss());
    state.counters["file_bytes"] = static_cast<double>(r.file_bytes());
}

// The module's steps of the same cleanup (a count pass, the walk to the same
// winners, the reset) on bare SQLite, in a table laid out as the board's.
void BM_BarePartsSteps(benchmark::State& state, int64_t n) {
    // The draws come from the module's generator, which needs a board bound.
    raffle();
    bench::DiskFolder folder("lumbola-parts");
    bench::BarePlayerTable table(folder.path());
    unsigned seed = 0;
    for (auto _ : state) {
        table.fill(n, [](int64_t i) { return player_id(i); });
        seed = seed_near_middle(seed, n);
        const int64_t winner = random_index(n);
        const auto start = std::chrono::steady_clock::now();
        const std::string won = table.draw(winner);
        state.SetIterationTime(seconds_since(start));
        if (won != player_id(winner)) throw std::runtime_error("the walk missed the winner");
    }
    state.counters["entries"] = static_cast<double>(n);
}

// The same entries' bytes in a bare table of their own: the least a SQLite
// file can hold them in.
void BM_BareFile(benchmark::State& state, int64_t n) {
    bench::DiskFolder folder("lumbola-bare");
    int64_t bytes = 0;
    for (auto _ : state) {
        const auto path = folder.path() / "bare.db";
        std::filesystem::remove(path);
        const auto start = std::chrono::steady_clock::now();
        bench::write_bare_file(path, n, [](int64_t i) { return player_id(i); });
        state.SetIterationTime(seconds_since(start));
        bytes = bench::file_size(path);
    }
    state.counters["entries"] = static_cast<double>(n);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

}  // namespace

// Each size is a benchmark of its own, so that each has its own count of
// iterations: the cleanup of 10^6 entries is timed three times, that of 10^3
// often. 10^7 entries (some minutes, 1 GB of disk) only when asked for by a filter.
int main(int argc, char** argv) {
    bool largest = false;
    for (int i = 1; i < argc; ++i)
        largest = largest || std::string_view(argv[i]).find("/10000000") != std::string_view::npos;
    for (int64_t n : {1000, 10000, 100000, 1000000, 10000000}) {
        if (n == 10000000 && !largest) continue;
        const std::string size = "/" + std::to_string(n);
        const auto timed = [&](const char* name, void (*fn)(benchmark::State&, int64_t),
                               int iterations) {
            benchmark::RegisterBenchmark((name + size).c_str(), fn, n)
                ->Iterations(iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        timed("BM_BareScan", BM_BareScan, iterations_for(n));
        timed("BM_DailyCleanup", BM_DailyCleanup, iterations_for(n));
        timed("BM_BarePartsSteps", BM_BarePartsSteps, iterations_for(n));
        timed("BM_BareFile", BM_BareFile, 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

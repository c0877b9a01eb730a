// One durable purchase through the module's input routine, against a bare
// SQLite commit over the same three files, against the same three tables in
// one WAL database, and against one fdatasync.
#include "disk_folder.h"
#include "sqlite_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Purchase(benchmark::State& state) {
    testing_support::TestBoard b(bench::disk_board(2));
    b.start_lumbola();
    testing_support::change_settings(b, [](SettingsRecord& s) { s.DBMULTI = 1; });
    b.add_user({"Buyer", int64_t{1} << 50});
    b.logon(0, {"Buyer"});
    b.enter(0);
    b.take(0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.type(0, "E");
        state.SetIterationTime(seconds_since(start));
        if (b.take(0).find("Your entry is in the draw") == std::string::npos)
            throw std::runtime_error("the purchase was refused");
        b.type(0, "");  // the status again, ready for the next purchase
        b.take(0);
    }
}

void bare_commits(benchmark::State& state, bench::Layout layout) {
    bench::DiskFolder folder("lumbola-commit");
    bench::ThreeFiles files(folder.path(), layout);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        files.commit_one();
        state.SetIterationTime(seconds_since(start));
    }
}

void BM_BareThreeFileCommit(benchmark::State& state) {
    bare_commits(state, bench::Layout::three_files);
}

void BM_BareWalCommit(benchmark::State& state) {
    bare_commits(state, bench::Layout::one_wal_file);
}

void BM_Fdatasync(benchmark::State& state) {
    bench::DiskFolder folder("lumbola-sync");
    const auto path = folder.path() / "small";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    char block[4096] = {};
    if (pwrite(fd, block, sizeof block, 0) != static_cast<ssize_t>(sizeof block) || fsync(fd) != 0)
        throw std::runtime_error("cannot write " + path.string());
    unsigned n = 0;
    for (auto _ : state) {
        ++n;
        const auto start = std::chrono::steady_clock::now();
        if (pwrite(fd, &n, sizeof n, 0) != static_cast<ssize_t>(sizeof n) || fdatasync(fd) != 0)
            throw std::runtime_error("write or fdatasync failed");
        state.SetIterationTime(seconds_since(start));
    }
    close(fd);
}

void durable(benchmark::internal::Benchmark* b) {
    // Repetitions, interleaved by the script's flag, so that a disk busy for a
    // while on a shared machine weighs on all of them alike.
    b->UseManualTime()->MinTime(0.3)->Repetitions(9)->ReportAggregatesOnly(true);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Purchase)->Apply(durable);
BENCHMARK(BM_BareThreeFileCommit)->Apply(durable);
BENCHMARK(BM_BareWalCommit)->Apply(durable);
BENCHMARK(BM_Fdatasync)->Apply(durable);

BENCHMARK_MAIN();

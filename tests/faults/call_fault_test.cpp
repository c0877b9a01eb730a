// One call whose disk fails: for a purchase and for a daily draw with a winner
// (payout in credits and the player-file reset in one call), the Nth write,
// sync, truncate or delete of the call fails, or the process is killed right
// before it, for every N the call has. Each call runs in a child process, as
// a failed commit stops the board (status 70). Then the files must be as
// before the call or as after it (the dumps compared, never anything in
// between), a call reported as failed must have delivered none of its output,
// a call that went on must be on disk, and the next start must carry on from
// the files: a purchase there adds exactly its price, its entry and its share
// of the jackpot.
#include "board_files.h"
#include "child_board.h"
#include "forked.h"
#include "records/fault_vfs.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using namespace testing_support;
using testing_support::TempDir;
namespace fault_vfs = board::records::fault_vfs;
using fault_vfs::Effect;
using fault_vfs::Operation;

constexpr const char* BOUGHT = "Your entry is in the draw";
constexpr const char* STOPPED = "quendril-board: commit failed, stopping: ";

struct Scenario {
    const char* name;
    bool draw;  // the call: the daily cleanup, drawing a winner; else Alice buys an entry
    std::vector<std::string> entries;
    // As a server commits: the WAL flushed behind the commit, on the
    // flusher's thread (or here, for a turn with output for one line), the
    // output held until that flush is done.
    enum class Flush { at_commit, behind, here } flush = Flush::at_commit;
};

struct OperationName {
    Operation op;
    const char* name;
};
constexpr OperationName operations[] = {{Operation::Write, "write"},
                                        {Operation::Sync, "sync"},
                                        {Operation::Truncate, "truncate"},
                                        {Operation::Delete, "delete"}};

// What a child found out about its call, in files beside the data directory.
struct CallFiles {
    explicit CallFiles(const fs::path& root)
        : data(root / "data"), before(root / "before"), after(root / "after"),
          counts(root / "counts"), output(root / "output"), log(root / "stderr") {}
    fs::path data, before, after, counts, output, log;
};

// The child's part: the board up to the call, the fault armed, the call.
void run_call(const Scenario& sc, Operation op, std::uint64_t nth, Effect effect,
              const CallFiles& files) {
    prepare_data(
        files.data,
        [&](SettingsRecord& s) {
            if (!sc.draw) return;
            s.DBDAY = 1;  // the next cleanup draws
            s.DBJP = 12345;
        },
        sc.entries);
    fault_vfs::install();
    ChildBoard child(files.data);
    if (!sc.draw) child.alice_in_lumbola();
    TempDir::write(files.before, crash::dump_open_files(child.board().store()));
    seed_random(1);  // the same winner in every child
    child.output_to(files.output);
    if (sc.flush != Scenario::Flush::at_commit) {
        child.board().set_group_commit(true);
        const std::size_t inline_lines = sc.flush == Scenario::Flush::here ? 1 : 0;
        if (board::Status behind = child.board().flush_in_background([] {}, inline_lines); !behind)
            throw std::runtime_error(behind.error());
    }
    fault_vfs::arm(op, nth, effect);
    if (sc.draw)
        child.board().daily_cleanup();
    else
        child.board().input(0, "E");
    if (sc.flush != Scenario::Flush::at_commit) {
        child.board().commit_group();
        child.board().flush_at_commit();  // a failed flush stops the board here
    }
    std::string counts;
    for (const auto& o : operations)
        counts += std::to_string(fault_vfs::seen(o.op)) + " ";
    TempDir::write(files.counts, counts + (fault_vfs::fired() ? "fired" : "clean"));
    TempDir::write(files.after, crash::dump_open_files(child.board().store()));
    // The process ends with the call: a shutdown would add calls of its own.
    std::fflush(stderr);
    _exit(0);
}

// Dumps compared line by line; a difference names the first line that differs.
::testing::AssertionResult same_files(const std::string& found, const std::string& expected) {
    if (found == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0, line = 1;
    while (at < found.size() && at < expected.size() && found[at] == expected[at]) {
        if (found[at] == '\n') ++line;
        ++at;
    }
    const std::size_t from = found.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    return ::testing::AssertionFailure()
           << "the dumps differ from line " << line << ": found \"" << found.substr(start, 100)
           << "\" expected \"" << expected.substr(start, 100) << "\"";
}

// The next start, without faults: the files as they are found (dump, problems)
// and a purchase on top of them, which must add just what a purchase adds.
void restart_and_buy(const CallFiles& files, const fs::path& found) {
    const crash::BoardFiles f = crash::read_board_files(files.data, true);
    TempDir::write(found, f.dump);
    for (const auto& p : f.problems)
        throw std::runtime_error(p);
    {
        ChildBoard child(files.data);
        child.alice_in_lumbola();
        child.output_to(found.string() + ".output");
        child.board().input(0, "E");
    }
    if (TempDir::read(found.string() + ".output").find(BOUGHT) == std::string::npos)
        throw std::runtime_error("the purchase after the restart was not confirmed");
    const crash::BoardFiles g = crash::read_board_files(files.data);
    for (const auto& p : g.problems)
        throw std::runtime_error(p);
    const auto entries = [](const crash::BoardFiles& b) {
        return b.entries.count("Alice") ? b.entries.at("Alice") : 0;
    };
    if (g.credits.at("Alice") != f.credits.at("Alice") - f.settings.DBCOST ||
        entries(g) != entries(f) + 1 || g.settings.DBJP != f.settings.DBJP + f.settings.DBINC)
        throw std::runtime_error("the purchase after the restart did not add up");
}

struct Reference {
    std::string before, after;
    std::uint64_t counts[4] = {};
};

struct EffectName {
    Effect effect;
    const char* name;
};

class CallFault : public ::testing::TestWithParam<std::tuple<Scenario, EffectName>> {
  protected:
    testing_support::TempDir folder{"quendril-faults", testing_support::TempDir::memory_base()};

    CallFiles files(const std::string& name) {
        fs::create_directories(folder.path() / name);
        return CallFiles(folder.path() / name);
    }
};

TEST_P(CallFault, FilesAreAsBeforeOrAsAfterTheCall) {
    const auto& [sc, effect] = GetParam();
    // The call without a fault, counting what it does: the reference.
    const CallFiles ref = files("reference");
    ASSERT_EQ(run_forked([&] { run_call(sc, Operation::Write, 0, Effect::Fail, ref); }, ref.log), 0)
        << TempDir::read(ref.log);
    Reference r{TempDir::read(ref.before), TempDir::read(ref.after), {}};
    ASSERT_NE(r.before, r.after);
    ASSERT_EQ(std::sscanf(TempDir::read(ref.counts).c_str(), "%lu %lu %lu %lu", &r.counts[0],
                          &r.counts[1], &r.counts[2], &r.counts[3]),
              4);
    if (!sc.draw) {
        ASSERT_NE(TempDir::read(ref.output).find(BOUGHT), std::string::npos);
    }

    int stopped = 0, went_on = 0, found_before = 0, found_after = 0;
    std::string tally;
    for (const auto& o : operations) {
        const std::uint64_t total = r.counts[static_cast<int>(o.op)];
        tally += std::string(" ") + o.name + " " + std::to_string(total);
        for (std::uint64_t n = 1; n <= total; ++n) {
            SCOPED_TRACE(std::string(sc.name) + ", " + effect.name + " at " + o.name + " " +
                         std::to_string(n) + " of " + std::to_string(total));
            const CallFiles c = files(std::string(o.name) + "-" + std::to_string(n));
            const int status = run_forked([&] { run_call(sc, o.op, n, effect.effect, c); }, c.log);
            ASSERT_TRUE(same_files(TempDir::read(c.before), r.before))
                << "the child's start differs";
            const std::string output = TempDir::read(c.output);
            if (effect.effect == Effect::Crash) {
                ASSERT_EQ(status, 128 + SIGKILL) << TempDir::read(c.log);
                ++stopped;
            } else if (status == 70) {
                ++stopped;
                // Stopped: said so on standard error and in AUDIT.LOG, and told nobody anything.
                EXPECT_NE(TempDir::read(c.log).find(STOPPED), std::string::npos)
                    << TempDir::read(c.log);
                EXPECT_NE(TempDir::read(c.data / "AUDIT.LOG").find("  Board stopped  "),
                          std::string::npos);
                EXPECT_EQ(output, "") << "output of a call that did not commit was delivered";
            } else {
                ASSERT_EQ(status, 0) << TempDir::read(c.log);
                ++went_on;
                // SQLite may shrug off a failure (a journal left untruncated
                // after the commit): then the call is done and was confirmed.
                EXPECT_NE(TempDir::read(c.counts).find("fired"), std::string::npos);
                EXPECT_TRUE(same_files(TempDir::read(c.after), r.after));
                if (!sc.draw) {
                    EXPECT_NE(output.find(BOUGHT), std::string::npos);
                }
            }
            const fs::path found = c.data.parent_path() / "found";
            const int next = run_forked([&] { restart_and_buy(c, found); }, c.log.string() + "2");
            EXPECT_EQ(next, 0) << TempDir::read(c.log.string() + "2");
            const std::string now = TempDir::read(found);
            if (now == r.before)
                ++found_before;
            else if (now == r.after)
                ++found_after;
            else
                ADD_FAILURE() << "the files are neither as before nor as after the call; after: "
                              << same_files(now, r.after).message();
            if (status == 0 || output.find(BOUGHT) != std::string::npos) {
                EXPECT_TRUE(same_files(now, r.after)) << "a call that went on is not on disk";
            }
            fs::remove_all(c.data.parent_path());
        }
    }
    std::printf("[ faults   ] %s, %s:%s; %d stopped the board, %d went on; files found as "
                "before %d, as after %d\n",
                sc.name, effect.name, tally.c_str(), stopped, went_on, found_before, found_after);
    EXPECT_GT(stopped, 0);
}

using Flush = Scenario::Flush;
INSTANTIATE_TEST_SUITE_P(
    Calls, CallFault,
    ::testing::Combine(
        ::testing::Values(Scenario{"purchase", false, {"Bob"}},
                          Scenario{"draw", true, {"Alice", "Bob"}},
                          Scenario{"purchase_flushed_behind", false, {"Bob"}, Flush::behind},
                          Scenario{"draw_flushed_behind", true, {"Alice", "Bob"}, Flush::behind},
                          Scenario{"purchase_flushed_here", false, {"Bob"}, Flush::here}),
        ::testing::Values(EffectName{Effect::Fail, "fails"}, EffectName{Effect::Crash, "crashes"})),
    [](const auto& p) {
        return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
    });

}  // namespace

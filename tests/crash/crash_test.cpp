// The real board, killed with SIGKILL at random moments while scripted
// callers buy raffle entries, is started again after every kill; the files
// must then be whole: SQLite's integrity check passes, the player file begins
// with the Counter record, no call is half done (credits spent, entries held
// and the jackpot agree) and every purchase a caller was told of is stored.
//
// QUENDRIL_KILLS=N sets the kills per run, QUENDRIL_SEED the random moments;
// each run prints a tally line.
#include "board_files.h"
#include "board_server.h"
#include "scripted_caller.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace crash;
using namespace testing_support;

constexpr int CALLERS = 4;
constexpr const char* PASSWORD = "secret";
constexpr int64_t START_CREDITS = 1000000000;  // never runs out, even in a long soak
#if defined(__SANITIZE_ADDRESS__)
constexpr int DEFAULT_KILLS = 6;  // a board under the sanitizers is slow to start
constexpr int LINE_TIMEOUT_MS = 30000;
#else
constexpr int DEFAULT_KILLS = 20;
constexpr int LINE_TIMEOUT_MS = 10000;
#endif

int env_number(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

struct RunCase {
    const char* name;
    // The Quick Lumbola (every 2 seconds) and a Call Award paid at every
    // logon: credits then change by more than purchases, so only the rules
    // that awards leave alone are checked.
    bool awards;
};

// What the files must show, known from the setup.
struct Expectation {
    int32_t jackpot = 0;  // DBJP before the run
    int16_t cost = 0;
    int16_t increase = 0;
};

// Leaves in `port` the one the first server served on, for those after it.
void prepare(const fs::path& data, int& port, const RunCase& run, Expectation& x) {
    const auto made = run_board(data, {"init"});
    ASSERT_EQ(made.status, 0) << made.err;
    for (int i = 0; i < CALLERS; ++i) {
        const auto r = run_board(data,
                                 {"user", "add", "Caller" + std::to_string(i), "--password-stdin",
                                  "--credits", std::to_string(START_CREDITS), "--keys", "USER"},
                                 std::string(PASSWORD) + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A first start makes Lumbola's files with their defaults.
    BoardServer first(data, any_port);
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    ASSERT_EQ(first.stop(), 0) << first.log();
    port = first.port();
    change_settings(data, [&](SettingsRecord& s) {
        s.DBMULTI = 1;    // entries after entries
        s.DBCHARGE = 1;   // that cost credits
        s.DBDAYCRED = 0;  //
        s.DBDAY = 255;    // and no draw while the test runs
        s.DBRESET = 255;
        s.DCQC = run.awards ? 1 : 0;
        if (run.awards) {
            s.DCUSERS = 1;
            s.DCTIME = 2;
            s.DCRTIME = 2;
            s.DCADVERT = 2;
            s.DDAC1 = 0;  // the countdown restarts at 0: every logon wins
            s.DDRE1 = 0;
            s.DDRC1 = 0;
            s.DDAA1 = 100;
            s.DDAW1 = 0;
        }
        x.jackpot = s.DBJP;
        x.cost = s.DBCOST;
        x.increase = s.DBINC;
    });
}

// The rules of the files after a kill; each broken one is a violation.
void check_files(const BoardFiles& f, const Expectation& x, bool check_credits,
                 const std::vector<std::unique_ptr<ScriptedCaller>>& callers,
                 const std::string& when, std::vector<std::string>& violations) {
    for (const auto& p : f.problems)
        violations.push_back(when + ": " + p);
    const int64_t jackpot = int64_t{x.jackpot} + int64_t{f.total_entries} * x.increase;
    if (f.settings.DBJP != jackpot)
        violations.push_back(when + ": the jackpot is " + std::to_string(f.settings.DBJP) +
                             ", not " + std::to_string(jackpot) + " for " +
                             std::to_string(f.total_entries) + " entries");
    for (const auto& c : callers) {
        const auto it = f.entries.find(c->user_id());
        const int held = it == f.entries.end() ? 0 : it->second;
        // Read after the caller's line ended: its counts are final for this board.
        const int confirmed = c->confirmed(), in_doubt = c->in_doubt();
        if (held < confirmed || held > confirmed + in_doubt)
            violations.push_back(when + ": " + c->user_id() + " holds " + std::to_string(held) +
                                 " entries; confirmed " + std::to_string(confirmed) +
                                 ", in doubt " + std::to_string(in_doubt));
        const auto credits = f.credits.find(c->user_id());
        if (credits == f.credits.end()) {
            violations.push_back(when + ": " + c->user_id() + " has no account");
        } else if (check_credits && START_CREDITS - credits->second != int64_t{held} * x.cost) {
            violations.push_back(when + ": " + c->user_id() + " spent " +
                                 std::to_string(START_CREDITS - credits->second) + " credits for " +
                                 std::to_string(held) + " entries");
        }
    }
}

class KillTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(KillTest, EveryRestartFindsWholeFiles) {
    const RunCase run = GetParam();
    const int kills = env_number("QUENDRIL_KILLS", DEFAULT_KILLS);
    const char* seed_text = std::getenv("QUENDRIL_SEED");
    const auto seed = seed_text != nullptr
                          ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10))
                          : std::random_device{}();
    std::mt19937 rng(seed);
    TempDir folder("quendril-crash", "/tmp");  // a real disk: durability is the point
    const fs::path data = folder.path() / "data";
    int port = 0;
    Expectation x;
    ASSERT_NO_FATAL_FAILURE(prepare(data, port, run, x));

    const auto began = std::chrono::steady_clock::now();
    Switchboard board(CALLERS);
    std::vector<std::unique_ptr<ScriptedCaller>> callers;
    for (int i = 0; i < CALLERS; ++i) {
        callers.push_back(std::make_unique<ScriptedCaller>(
            i, "Caller" + std::to_string(i), PASSWORD, port, board, seed + i, LINE_TIMEOUT_MS));
        callers.back()->start();
    }
    struct Finish {
        Switchboard& board;
        std::vector<std::unique_ptr<ScriptedCaller>>& callers;
        ~Finish() {
            board.finish();
            for (auto& c : callers)
                c->join();
        }
    } finish{board, callers};

    std::vector<std::string> server_options;
    if (run.awards) server_options = {"--time-scale", "100"};  // quick draws every few ticks
    BoardServer server(data, port, server_options);
    std::vector<std::string> violations;
    int done = 0, stored = 0;
    auto ms = [&](int low, int high) {
        return std::chrono::milliseconds(std::uniform_int_distribution(low, high)(rng));
    };
    auto confirmed_so_far = [&] {
        int n = 0;
        for (const auto& c : callers)
            n += c->confirmed();
        return n;
    };
    // A slow machine (a sanitizer build beside other work) may confirm no
    // purchase in the first kills; the run goes on, within a bound, until one
    // was, or it proves nothing.
    for (; (done < kills || (confirmed_so_far() == 0 && done < 4 * kills)) && violations.empty();
         ++done) {
        std::string error;
        // One kill in ten lands in the start: opening the files, Lumbola's start.
        if (rng() % 10 == 0) {
            ASSERT_TRUE(server.start(error, false)) << error;
            std::this_thread::sleep_for(ms(0, 40));
        } else {
            if (!server.start(error)) {
                violations.push_back("start " + std::to_string(done + 1) + ": " + error);
                break;
            }
            board.opened();
            std::this_thread::sleep_for(ms(50, 800));
            board.closing();
        }
        server.kill();
        if (!board.wait_all_lost(std::chrono::seconds(120))) {
            violations.push_back("kill " + std::to_string(done + 1) +
                                 ": a caller did not notice the board was gone");
            break;
        }
        const BoardFiles f = read_board_files(data);
        stored = f.total_entries;
        check_files(f, x, !run.awards, callers, "after kill " + std::to_string(done + 1),
                    violations);
        for (const auto& c : callers)
            for (const auto& fault : c->faults())
                violations.push_back(fault);
    }
    // After all the kills the board still starts and stops cleanly.
    std::string error;
    if (violations.empty()) {
        if (!server.start(error))
            violations.push_back("the last start: " + error);
        else if (const int status = server.stop(); status != 0)
            violations.push_back("the last stop: status " + std::to_string(status));
    }
    int confirmed = 0;
    for (const auto& c : callers)
        confirmed += c->confirmed();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("[ tally    ] %s: kills %d, purchases confirmed %d, purchases stored %d, "
                "violations %zu, %.1f s (QUENDRIL_SEED=%u)\n",
                run.name, done, confirmed, stored, violations.size(), seconds, seed);
    for (std::size_t i = 0; i < violations.size() && i < 10; ++i)
        ADD_FAILURE() << violations[i];
    EXPECT_TRUE(violations.empty()) << violations.size() << " violations; the last board said:\n"
                                    << server.log();
    EXPECT_GT(confirmed, 0) << "no purchase went through: the run proved nothing";
}

INSTANTIATE_TEST_SUITE_P(Runs, KillTest,
                         ::testing::Values(RunCase{"sums", false}, RunCase{"awards", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

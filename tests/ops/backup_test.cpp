// A backup taken through the control socket while 32 callers buy raffle
// entries, restored into a fresh directory: the restored board's sums hold
// (credits spent = entries x cost, the jackpot grew by every entry) and it
// holds every purchase confirmed before the backup began.
#include "board_files.h"
#include "board_server.h"
#include "scripted_caller.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace crash;
using namespace testing_support;

// Stays below the 40 lines the server is given and the 64 logons in progress written into
// board.toml, so that all callers can be on line at once. Raise those two along with it.
constexpr int CALLERS = 32;
constexpr const char* PASSWORD = "secret";
// Enough that nobody runs out of credits: a 16-bit cost is at most 32767, so an account pays for
// at least 30518 entries.
constexpr int64_t START_CREDITS = 1000000000;
constexpr int LINE_TIMEOUT_MS = 30000;

// The callers go on buying while this adds up their counters one by one, so the sum is not the
// state of a single instant.
int confirmed_total(const std::vector<std::unique_ptr<ScriptedCaller>>& callers) {
    int n = 0;
    for (const auto& c : callers)
        n += c->confirmed();
    return n;
}

TEST(Backup, TakenWhileCallersBuyRestoresToABoardWhoseSumsHold) {
    TempDir folder("quendril-backup");
    const fs::path data = folder / "data";
    const fs::path copy = folder / "copy";
    const fs::path restored = folder / "restored";
    ASSERT_EQ(run_board(data, {"init"}).status, 0);
    for (int i = 0; i < CALLERS; ++i) {
        const auto r = run_board(data,
                                 {"user", "add", "Caller" + std::to_string(i), "--password-stdin",
                                  "--credits", std::to_string(START_CREDITS), "--keys", "USER"},
                                 std::string(PASSWORD) + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // One page per step: the copy spans many turns of the loop, with
    // purchases committed between them.
    BoardServer server(data, any_port, {"--lines", "40"}, {"QUENDRIL_BACKUP_STEP_PAGES=1"});
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;  // Lumbola's files, at their defaults
    // The callers are built with this port but dial it after the second start, so the same server
    // object has to come up on it again.
    const int port = server.port();
    ASSERT_EQ(server.stop(), 0) << server.log();
    // Every caller may be logging on at once.
    std::string toml = TempDir::read(data / "board.toml");
    // 23 is the length of the text sought. Should the default line ever read differently, find
    // gives npos and replace throws, which fails the test instead of running it with the old
    // limit.
    toml.replace(toml.find("logons_in_progress = 16"), 23, "logons_in_progress = 64");
    TempDir::write(data / "board.toml", toml);
    int16_t cost = 0, increase = 0;
    int32_t jackpot = 0;
    // Besides forcing the settings, this takes out the cost, the increase and the opening jackpot,
    // which the sums at the end are worked out from.
    change_settings(data, [&](SettingsRecord& s) {
        s.DBMULTI = 1;   // entries after entries
        s.DBCHARGE = 1;  // that cost credits
        s.DBDAYCRED = 0;
        s.DBDAY = 255;  // and no draw meanwhile
        s.DBRESET = 255;
        s.DCQC = 0;
        cost = s.DBCOST;
        increase = s.DBINC;
        jackpot = s.DBJP;
    });
    // With a cost of 0 the credits would stay the same however many entries were bought, and the
    // check of credits against entries would prove nothing.
    ASSERT_GT(cost, 0);

    Switchboard board(CALLERS);
    std::vector<std::unique_ptr<ScriptedCaller>> callers;
    for (int i = 0; i < CALLERS; ++i) {
        callers.push_back(std::make_unique<ScriptedCaller>(
            i, "Caller" + std::to_string(i), PASSWORD, port, board, 7u + i, LINE_TIMEOUT_MS));
        callers.back()->start();
    }
    // A failed ASSERT returns from the test at once, and destroying a thread that was not joined
    // ends the program. This guard is declared after the board and the callers, so it is destroyed
    // before them, and it tells the callers to finish before it waits for them.
    struct Finish {
        Switchboard& board;
        std::vector<std::unique_ptr<ScriptedCaller>>& callers;
        ~Finish() {
            board.finish();
            for (auto& c : callers)
                c->join();
        }
    } finish{board, callers};
    ASSERT_TRUE(server.start(error)) << error;
    board.opened();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for 64 purchases in all, not for two from each caller. A slow machine goes on after 60
    // seconds with what it has; only none at all is a failure.
    while (confirmed_total(callers) < 2 * CALLERS && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(confirmed_total(callers), 0) << "no purchase went through";

    // A lower bound for each caller: with 3 counted here the copy may hold 3 or 5 entries, but not
    // 2.
    std::vector<int> before;  // confirmed by each caller before the backup began
    for (const auto& c : callers)
        before.push_back(c->confirmed());
    const int total_before = confirmed_total(callers);
    const auto backup = run_board(data, {"backup", copy.string()});
    // Only printed, since how many purchases fall within the copy depends on the machine.
    const int during = confirmed_total(callers) - total_before;
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_NE(backup.out.find("wrote " + (copy / "board.db").string()), std::string::npos)
        << backup.out;
    EXPECT_NE(backup.out.find("board.toml"), std::string::npos) << backup.out;
    std::printf("[ backup   ] %s[ backup   ] %d purchases confirmed while it ran\n",
                backup.out.c_str(), during);
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((copy / "board.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The switchboard hears of the closing before the server stops, and the faults are read only
    // once every caller has lost the line.
    board.closing();
    EXPECT_EQ(server.stop(), 0) << server.log();
    ASSERT_TRUE(board.wait_all_lost(std::chrono::seconds(60)));
    for (const auto& c : callers)
        for (const auto& fault : c->faults())
            ADD_FAILURE() << fault;

    const auto restore = run_board(restored, {"restore", copy.string(), "--yes"});
    ASSERT_EQ(restore.status, 0) << restore.err;
    const BoardFiles f = read_board_files(restored);
    EXPECT_TRUE(f.problems.empty()) << f.problems.front();
    const int64_t stored_jackpot = f.settings.DBJP;  // a packed field, read by value
    // With a jackpot of 1000, an increase of 5 and 40 entries this expects 1200. A copy that
    // caught an entry without its share of the jackpot fails here.
    EXPECT_EQ(stored_jackpot, int64_t{jackpot} + int64_t{f.total_entries} * increase);
    for (std::size_t i = 0; i < callers.size(); ++i) {
        const std::string& id = callers[i]->user_id();
        const auto held = f.entries.count(id) ? f.entries.at(id) : 0;
        EXPECT_GE(held, before[i]) << id << ": a purchase confirmed before the backup is missing";
        ASSERT_TRUE(f.credits.count(id)) << id << " has no account";
        // Ties each account to its own entries: at a cost of 50, 6 entries must have taken exactly
        // 300 credits.
        EXPECT_EQ(START_CREDITS - f.credits.at(id), int64_t{held} * cost) << id;
    }
    // The restored board serves.
    BoardServer again(restored, any_port);
    ASSERT_TRUE(again.start(error)) << error;
    EXPECT_EQ(again.stop(), 0) << again.log();
}

}  // namespace

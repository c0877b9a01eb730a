// The real board program with a failing disk, armed from its environment
// (QUENDRIL_FAIL_SYNC=N and the like, counted from the opening of its
// database), for every N until the fault lies beyond what the run does:
// a sysop's command, and a telnet caller who logs on and buys an entry while
// the server commits calls in groups. A run the fault reached either goes on
// (SQLite shrugged it off) or stops with status 70, saying so on standard
// error and in AUDIT.LOG; the next start finds whole files in which every
// purchase the caller was told of is stored and the sums agree.
//
// QUENDRIL_FAULTS=all loops the server over writes, truncates and deletes
// too (the default: syncs, the failure a full or dying disk shows at commit).
#include "board_files.h"
#include "board_server.h"
#include "forked.h"
#include "telnet_client.h"
#include "temp_dir.h"
#include "text_count.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace crash;
using namespace testing_support;

constexpr const char* PASSWORD = "secret";
constexpr const char* STOPPED = "quendril-board: commit failed, stopping: ";
constexpr const char* INJECTED = "records: fault injected: ";
constexpr const char* BOUGHT = "Your entry is in the draw";
constexpr int MOST_RUNS = 1000;  // a bound, should a fault never stop firing
#if defined(__SANITIZE_ADDRESS__)
constexpr int LINE_TIMEOUT_MS = 30000;
#else
constexpr int LINE_TIMEOUT_MS = 10000;
#endif

struct Fault {
    const char* variable;
    bool by_default;  // looped without QUENDRIL_FAULTS=all
};
constexpr Fault faults_table[] = {{"QUENDRIL_FAIL_SYNC", true},
                                  {"QUENDRIL_FAIL_WRITE", false},
                                  {"QUENDRIL_FAIL_TRUNCATE", false},
                                  {"QUENDRIL_FAIL_DELETE", false}};

bool looped(const Fault& f) {
    const char* all = std::getenv("QUENDRIL_FAULTS");
    return f.by_default || (all != nullptr && std::strcmp(all, "all") == 0);
}

using testing_support::count_of;

std::string audit_log(const fs::path& data) {
    return TempDir::read(data / "AUDIT.LOG");
}

// Alice, with credits to spend, on a board whose files exist.
void add_alice(const fs::path& data, int64_t credits) {
    const auto made = run_board(data, {"init"});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto r = run_board(data,
                             {"user", "add", "Alice", "--password-stdin", "--credits",
                              std::to_string(credits), "--keys", "USER"},
                             std::string(PASSWORD) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST(BoardFault, SysopCommandIsDoneOrUndone) {
    TempDir folder("quendril-faults", "/tmp");
    const fs::path data = folder.path() / "data";
    ASSERT_NO_FATAL_FAILURE(add_alice(data, 5000));
    int reached = 0;
    for (const Fault& f : faults_table) {
        for (int n = 1; n <= MOST_RUNS; ++n) {
            SCOPED_TRACE(std::string(f.variable) + "=" + std::to_string(n));
            const std::string stops_before = audit_log(data);
            const auto r = run_board(data, {"user", "set", "Alice", "--credits", "777"}, "",
                                     {std::string(f.variable) + "=" + std::to_string(n)});
            const bool fired = r.err.find(INJECTED) != std::string::npos;
            ASSERT_TRUE(r.status == 0 || r.status == 70) << r.status << r.err;
            if (r.status == 70) {
                EXPECT_NE(r.err.find(STOPPED), std::string::npos) << r.err;
                EXPECT_EQ(count_of(audit_log(data), "  Board stopped  "),
                          count_of(stops_before, "  Board stopped  ") + 1);
            }
            const auto shown = run_board(data, {"user", "show", "Alice"});
            ASSERT_EQ(shown.status, 0) << shown.err;
            const bool done = shown.out.find("credits 777\n") != std::string::npos;
            const bool undone = shown.out.find("credits 5000\n") != std::string::npos;
            EXPECT_TRUE(r.status == 0 ? done : done || undone) << shown.out;
            ASSERT_EQ(run_board(data, {"user", "set", "Alice", "--credits", "5000"}).status, 0);
            if (!fired) break;
            ++reached;
        }
    }
    EXPECT_GT(reached, 0);
}

TEST(BoardFault, ArmingValueThatIsNoCountIsRefused) {
    TempDir folder("quendril-faults", "/tmp");
    const fs::path data = folder.path() / "data";
    ASSERT_NO_FATAL_FAILURE(add_alice(data, 5000));
    for (const std::string value : {"", "0", "-1", "3x"}) {
        const auto r =
            run_board(data, {"user", "show", "Alice"}, "", {"QUENDRIL_FAIL_WRITE=" + value});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_NE(r.err.find("QUENDRIL_FAIL_WRITE=\"" + value + "\" is not a positive number"),
                  std::string::npos)
            << r.err;
    }
}

// One telnet session: logon, Lumbola, one entry, leave, log off.
struct Session {
    bool asked = false;      // the entry was asked for
    bool confirmed = false;  // and confirmed
};

Session call_and_buy(int port) {
    Session s;
    testing_support::TelnetClient line{std::chrono::milliseconds(LINE_TIMEOUT_MS)};
    if (!line.connect(port) || !line.expect("User-ID: ") || !line.send_line("Alice") ||
        !line.expect("Password: ") || !line.send_line(PASSWORD) || !line.expect("Select: ") ||
        !line.send_line("1") || !line.expect("Command: "))
        return s;
    s.asked = line.send_line("E");
    s.confirmed = s.asked && line.expect(BOUGHT);
    // After a purchase the next line shows the status again; then X leaves.
    if (s.confirmed && line.send_line("") && line.expect("Command: ") && line.send_line("X") &&
        line.expect("Select: ") && line.send_line("X"))
        line.closed_by_board();
    // Whatever the line showed, the confirmation counts only when it came.
    s.confirmed = line.transcript().find(BOUGHT) != std::string::npos;
    return s;
}

TEST(BoardFault, ServerNeverConfirmsWhatItDidNotStore) {
    TempDir folder("quendril-faults", "/tmp");
    const fs::path data = folder.path() / "data";
    constexpr int64_t credits = 1000000;
    ASSERT_NO_FATAL_FAILURE(add_alice(data, credits));
    int port = 0;  // the first server's, kept by those after it
    {
        BoardServer first(data, any_port);
        std::string error;
        ASSERT_TRUE(first.start(error)) << error;
        ASSERT_EQ(first.stop(), 0) << first.log();
        port = first.port();
    }
    int32_t jackpot = 0;
    int16_t cost = 0, increase = 0;
    change_settings(data, [&](SettingsRecord& s) {
        s.DBMULTI = 1;
        s.DBDAY = 255;  // no draw
        s.DCQC = 0;
        jackpot = s.DBJP;
        cost = s.DBCOST;
        increase = s.DBINC;
    });

    int confirmed = 0, in_doubt = 0, runs = 0, stops = 0;
    for (const Fault& f : faults_table) {
        if (!looped(f)) continue;
        for (int n = 1; n <= MOST_RUNS; ++n, ++runs) {
            SCOPED_TRACE(std::string(f.variable) + "=" + std::to_string(n));
            const std::string stops_before = audit_log(data);
            BoardServer server(data, port, {}, {std::string(f.variable) + "=" + std::to_string(n)});
            std::string error;
            Session s;
            const bool served = server.start(error);
            if (served) {
                s = call_and_buy(port);
                // The caller is gone; a server still up is stopped as a sysop would.
                if (server.running()) server.stop();
            }
            const int status = server.status();
            const std::string log = server.log();
            // A start that cannot open its files refuses to serve (status 1).
            ASSERT_TRUE(status == 0 || status == 70 || (!served && status == 1))
                << "status " << status << ": " << log;
            if (status == 70) {
                ++stops;
                EXPECT_NE(log.find(STOPPED), std::string::npos) << log;
                EXPECT_EQ(count_of(audit_log(data), "  Board stopped  "),
                          count_of(stops_before, "  Board stopped  ") + 1);
            }
            if (s.confirmed)
                ++confirmed;
            else if (s.asked)
                ++in_doubt;
            const BoardFiles b = read_board_files(data);
            for (const auto& p : b.problems)
                ADD_FAILURE() << p;
            const int held = b.entries.count("Alice") ? b.entries.at("Alice") : 0;
            EXPECT_GE(held, confirmed) << "a purchase the caller was told of is not stored";
            EXPECT_LE(held, confirmed + in_doubt);
            EXPECT_EQ(credits - b.credits.at("Alice"), int64_t{held} * cost);
            const int32_t stored_jackpot = b.settings.DBJP;  // packed: read by value
            EXPECT_EQ(stored_jackpot, jackpot + held * increase);
            if (log.find(INJECTED) == std::string::npos) break;  // beyond the run: next kind
        }
    }
    std::printf("[ faults   ] server: %d runs, %d stopped with status 70, %d purchases confirmed, "
                "%d in doubt\n",
                runs, stops, confirmed, in_doubt);
    EXPECT_GT(stops, 0);
    EXPECT_GT(confirmed, 0);
}

}  // namespace

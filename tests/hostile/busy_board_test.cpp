// The sysop's commands through the control socket while a caller keeps the
// board busy with calls into the module, and `who` as the board publishes it.
#include "hostile_fixture.h"

#include <atomic>
#include <sstream>
#include <thread>

namespace hostile {
namespace {

TEST_F(HostileTest, CommandsSucceedWhileACallerKeepsTheModuleBusy) {
    Caller bob(board_.port());
    log_on(bob, kBob, kBobPassword);
    ASSERT_TRUE(bob.send("1\r\n"));
    ASSERT_TRUE(bob.expect("Command: ")) << bob.excerpt();
    std::atomic<bool> done{false};
    std::atomic<int> answers{0};
    // Each empty line shows the raffle's status again: one call per line.
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "\r\n";
    std::thread busy([&] {
        while (!done && bob.send(lines)) {
            for (int i = 0; i < 200 && bob.expect("Command: "); ++i)
                ++answers;
        }
    });
    std::string failures;
    for (int i = 0; i < 100; ++i) {
        const CommandOutput dump = command({"records", "dump", "ZORFAPLY.VIR"});
        if (dump.status != 0) failures += "dump " + std::to_string(i) + ": " + dump.err;
    }
    done = true;
    busy.join();
    EXPECT_EQ(failures, "");
    EXPECT_GT(answers, 0);
    bob.close();
    expect_board_unharmed(kLogonChanges);
}

// `who` is answered from what the board last published: a caller's move into
// the module shows in it once the caller has seen the module's answer.
TEST_F(HostileTest, WhoShowsWhereACallerIsOnceItHasSeenIt) {
    Caller bob(board_.port());
    log_on(bob, kBob, kBobPassword);
    const auto bobs_line = [&] {
        std::istringstream lines(who());
        for (std::string line; std::getline(lines, line);)
            if (line.find("  Bob  ") != std::string::npos) return line;
        return std::string("(Bob not listed)");
    };
    EXPECT_TRUE(bobs_line().ends_with("  main menu")) << bobs_line();
    ASSERT_TRUE(bob.send("1\r\n"));
    ASSERT_TRUE(bob.expect("Command: ")) << bob.excerpt();
    EXPECT_TRUE(bobs_line().ends_with("  Lumbola")) << bobs_line();
    bob.close();
    expect_board_unharmed(kLogonChanges);
}

}  // namespace
}  // namespace hostile

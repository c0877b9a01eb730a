// The sysop's commands through the control socket while a caller keeps the
// board busy with calls into the module.
#include "hostile_fixture.h"

#include <atomic>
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

}  // namespace
}  // namespace hostile

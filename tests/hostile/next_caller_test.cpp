// A caller who hangs up just as the next one dials in: the newcomer may take
// the line in the same turn of the board's loop, and sees only its own text.
#include "hostile_fixture.h"

namespace hostile {
namespace {

TEST_F(HostileTest, ACallerWhoHangsUpLeavesNothingForTheNext) {
    std::string greeting;  // what a caller sees up to its first prompt
    {
        Caller first(board_.port());
        ASSERT_TRUE(first.expect("User-ID: "));
        greeting = first.transcript();
    }
    ASSERT_TRUE(wait_for_lines(0)) << who();
    constexpr int kTrials = 100;
    int leaks = 0;
    std::string example;
    for (int trial = 0; trial < kTrials; ++trial) {
        Caller leaving(board_.port());
        log_on(leaving, kBob, kBobPassword);
        ASSERT_TRUE(leaving.send("1\r\n"));
        ASSERT_TRUE(leaving.expect("Command: ")) << leaving.excerpt();
        // An entry bought, the line dropped, and the next caller dialling in
        // while the board still works on the purchase.
        ASSERT_TRUE(leaving.send("E\r\n", false));
        leaving.reset();
        Caller next(board_.port());
        ASSERT_TRUE(next.expect("User-ID: ")) << next.excerpt();
        next.expect("never sent", 200ms);  // anything that follows the prompt
        if (next.transcript() != greeting) {
            ++leaks;
            example = next.excerpt();
        }
        next.close();
        ASSERT_TRUE(wait_for_lines(0)) << who();
    }
    EXPECT_EQ(leaks, 0) << leaks << " of " << kTrials
                        << " newcomers saw text of the caller before, as:\n"
                        << example;
    expect_board_unharmed({"BBSUSR.DAT", "QUENDPLY.DAT"});
}

TEST_F(HostileTest, TheNextCallerStartsWithTheCharacterSetOfNoTerminal) {
    {
        Caller before(board_.port());
        log_on(before, kBob, kBobPassword);
        ASSERT_TRUE(before.send("U\r\n"));
        ASSERT_TRUE(before.expect("UTF-8 terminal: on")) << before.excerpt();
    }
    ASSERT_TRUE(wait_for_lines(0)) << who();
    Caller next(board_.port());  // the lowest free line: the one just left
    log_on(next, kAlice, kAlicePassword);
    EXPECT_NE(next.transcript().find("UTF-8 terminal: off"), std::string::npos) << next.excerpt();
    EXPECT_EQ(next.transcript().find("UTF-8 terminal: on"), std::string::npos) << next.excerpt();
    next.close();
    expect_board_unharmed(kLogonChanges);
}

}  // namespace
}  // namespace hostile

// Callers who never read what the board sends them: the board drops them,
// and the others on line go on as before.
#include "hostile_fixture.h"

#include <memory>

namespace hostile {
namespace {

// A small receive buffer, so that the board's output backs up quickly.
constexpr int kSmallBuffer = 4096;
// Main menus asked for with an empty line each: several MB of output.
// Each unknown choice draws the whole main menu again.
std::string menu_flood() {
    std::string s;
    for (int i = 0; i < 80000; ++i)
        s += "?\r";
    return s;
}
const std::string kMenuFlood = menu_flood();

class SlowReader : public HostileTest {
  protected:
    void SetUp() override {
        HostileTest::SetUp();
        if (HasFatalFailure()) return;
        bob_ = std::make_unique<Caller>(board_.port());
        log_on(*bob_, kBob, kBobPassword);
    }
    // Bob is on line throughout and must still be served.
    void expect_bob_served() {
        ASSERT_TRUE(bob_->send("\r\n"));
        EXPECT_TRUE(bob_->expect("Select: ")) << bob_->excerpt();
        ASSERT_TRUE(bob_->send("X\r\n"));
        EXPECT_TRUE(bob_->expect("Goodbye!")) << bob_->excerpt();
        EXPECT_TRUE(bob_->closed_by_board());
    }
    bool dropped() const {
        return board_.server_log().find("dropped: output not read") != std::string::npos;
    }
    std::unique_ptr<Caller> bob_;
};

TEST_F(SlowReader, WhoAsksForMenusIsDropped) {
    Caller hostile(board_.port(), kSmallBuffer);
    log_on(hostile, kAlice, kAlicePassword);
    hostile.send(kMenuFlood, false);
    EXPECT_TRUE(wait_for_lines(1)) << who();
    EXPECT_TRUE(dropped()) << board_.server_log();
    expect_bob_served();
    hostile.close();
    expect_board_unharmed(kLogonChanges);
}

TEST_F(SlowReader, WhoIsSentABroadcastFloodIsDropped) {
    Caller hostile(board_.port(), kSmallBuffer);
    log_on(hostile, kAlice, kAlicePassword);
    const std::string text(30000, 'b');
    int broadcasts = 0;
    while (!dropped() && broadcasts < 400) {
        ASSERT_EQ(command({"broadcast", text}).status, 0);
        ++broadcasts;
        ASSERT_TRUE(bob_->expect(text + " ***")) << "broadcast " << broadcasts << " lost for Bob";
    }
    EXPECT_TRUE(dropped()) << "after " << broadcasts << " broadcasts";
    EXPECT_TRUE(wait_for_lines(1)) << who();
    expect_bob_served();
    hostile.close();
    expect_board_unharmed(kLogonChanges);
}

// With room for a large backlog, a caller who logs off without reading
// leaves output waiting for it; what it types after that must not pile up.
class LoggedOffReader : public SlowReader {
  protected:
    void configure() override { board_.set_option("output_limit", "67108864"); }
};

TEST_F(LoggedOffReader, WhoTypesOnAfterTheLogoffIsNotStored) {
    Caller hostile(board_.port(), kSmallBuffer);
    log_on(hostile, kAlice, kAlicePassword);
    hostile.send(kMenuFlood + "X\r\n", false);
    std::string lines;
    for (int i = 0; i < 2048; ++i)
        lines += "\r\n";
    for (int i = 0; i < 8192 && hostile.send(lines, false); ++i) {
    }
    // Measured while the connection lasts: closing it frees what it holds.
    EXPECT_LT(memory_growth_kib(), kMemoryGrowthKib) << "KiB more held by the board";
    expect_bob_served();
    hostile.close();
    expect_board_unharmed(kLogonChanges);
}

}  // namespace
}  // namespace hostile

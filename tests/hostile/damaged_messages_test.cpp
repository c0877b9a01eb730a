// A damaged compiled message file, newer than its source, left for the board
// to start on: the key gates must stay shut all the same.
#include "hostile_fixture.h"
#include "messages/compiler.h"

#include <chrono>

namespace hostile {
namespace {

using testing_support::TempDir;

struct Damage {
    const char* name;
    long keep;     // bytes kept of the compiled file; -1 keeps them all
    long flipped;  // the byte inverted, or -1
};

const Damage damages[] = {
    {"Empty", 0, -1},
    {"TenBytes", 10, -1},
    {"FourThousandBytes", 4000, -1},
    {"OneByteFlipped", -1, 3000},
};

class DamagedMessages : public HostileTest, public ::testing::WithParamInterface<Damage> {
  protected:
    void configure() override {
        ASSERT_EQ(
            command({"user", "set", kBob, "--keys", "USER,BLOCKED", "--credits", "5000"}).status,
            0);
        ASSERT_EQ(command({"user", "add", "Dora", "--password-stdin", "--keys", "USER,DEMO",
                           "--credits", "5000"},
                          "demo-only-9\n")
                      .status,
                  0);
        const auto source = board_.data_dir() / "quendril.msg";
        const auto compiled = board_.data_dir() / "quendril.mcv";
        ASSERT_TRUE(board::messages::compile(source, compiled).ok());
        std::string bytes = TempDir::read(compiled);
        const Damage& d = GetParam();
        ASSERT_GT(bytes.size(), 4000u);
        if (d.keep >= 0) bytes.resize(static_cast<std::size_t>(d.keep));
        if (d.flipped >= 0) bytes[static_cast<std::size_t>(d.flipped)] ^= '\xff';
        TempDir::write(compiled, bytes);
        std::filesystem::last_write_time(compiled, std::filesystem::last_write_time(source) +
                                                       std::chrono::hours(1));
    }

    // Logs on, enters Lumbola from the main menu, asks to buy an entry and
    // expects `answer`; the transcript when it does not come.
    std::string refused_purchase(const std::string& user, const std::string& password,
                                 const std::string& answer) {
        Caller c(board_.port());
        log_on(c, user, password);
        if (!c.send("1\r\n") || !c.expect("Command: ") || !c.send("E\r\n") || !c.expect(answer, 5s))
            return c.excerpt();
        c.close();
        return "";
    }
};

TEST_P(DamagedMessages, AreRebuiltAndTheKeyGatesHold) {
    EXPECT_NE(board_.server_log().find("rebuilt from"), std::string::npos) << board_.server_log();
    EXPECT_EQ(refused_purchase(kBob, kBobPassword, "Your key has been blocked!"), "");
    EXPECT_EQ(refused_purchase("Dora", "demo-only-9", "Lumbola is for paying members only!"), "");
    expect_board_unharmed(kLogonChanges);
}

INSTANTIATE_TEST_SUITE_P(Hostile, DamagedMessages, ::testing::ValuesIn(damages),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace hostile

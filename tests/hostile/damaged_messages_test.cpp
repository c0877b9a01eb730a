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

// Bob holds the blocked key, Dora only the non-paying one; both can pay.
class GatedCallers : public HostileTest {
  protected:
    void add_gated_callers() {
        ASSERT_EQ(
            command({"user", "set", kBob, "--keys", "USER,BLOCKED", "--credits", "5000"}).status,
            0);
        ASSERT_EQ(command({"user", "add", "Dora", "--password-stdin", "--keys", "USER,DEMO",
                           "--credits", "5000"},
                          "demo-only-9\n")
                      .status,
                  0);
        ASSERT_TRUE(board::messages::compile(source, compiled).ok());
    }
    void expect_gates_hold() {
        EXPECT_EQ(refused_purchase(kBob, kBobPassword, "Your key has been blocked!"), "");
        EXPECT_EQ(refused_purchase("Dora", "demo-only-9", "Lumbola is for paying members only!"),
                  "");
        expect_board_unharmed(kLogonChanges);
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

    const std::filesystem::path source = board_.data_dir() / "quendril.msg";
    const std::filesystem::path compiled = board_.data_dir() / "quendril.mcv";
};

class DamagedMessages : public GatedCallers, public ::testing::WithParamInterface<Damage> {
  protected:
    void configure() override {
        add_gated_callers();
        std::string bytes = TempDir::read(compiled);
        const Damage& d = GetParam();
        ASSERT_GT(bytes.size(), 4000u);
        if (d.keep >= 0) bytes.resize(static_cast<std::size_t>(d.keep));
        if (d.flipped >= 0) bytes[static_cast<std::size_t>(d.flipped)] ^= '\xff';
        TempDir::write(compiled, bytes);
        std::filesystem::last_write_time(compiled, std::filesystem::last_write_time(source) +
                                                       std::chrono::hours(1));
    }
};

TEST_P(DamagedMessages, AreRebuiltAndTheKeyGatesHold) {
    EXPECT_NE(board_.server_log().find("rebuilt from"), std::string::npos) << board_.server_log();
    expect_gates_hold();
}

INSTANTIATE_TEST_SUITE_P(Hostile, DamagedMessages, ::testing::ValuesIn(damages),
                         [](const auto& test) { return std::string(test.param.name); });

// The sysop's edit breaks quendril.msg after a good compilation: the board
// starts on that compilation and says so once.
class FaultyEdit : public GatedCallers {
  protected:
    void configure() override {
        add_gated_callers();
        TempDir::write(source, TempDir::read(source) + "900 BROKEN {x} Q\n");
        std::filesystem::last_write_time(source, std::filesystem::last_write_time(compiled) +
                                                     std::chrono::hours(1));
    }
};

TEST_F(FaultyEdit, KeepsTheLastGoodCompilationAndSaysSoOnce) {
    const std::string log = board_.server_log();
    const std::string notice = "the last good compilation, quendril.mcv, stays in use";
    ASSERT_NE(log.find(notice), std::string::npos) << log;
    EXPECT_EQ(log.find(notice), log.rfind(notice)) << log;
    EXPECT_NE(log.find("quendril.msg:"), std::string::npos) << log;
    expect_gates_hold();
}

}  // namespace
}  // namespace hostile

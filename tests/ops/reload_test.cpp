// Reload while serving (SIGHUP and `quendril-board reload`): callers stay on
// line, new message texts and settings take effect, a faulty file is refused
// with its line and the board goes on with what it had. SIGTERM stops the
// board cleanly, telling the callers.
#include "served_board.h"
#include "temp_dir.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

using namespace testing_support;

// Changes the first occurrence only. Text that is not found fails the test, since otherwise the
// reload would run on an unchanged file and prove nothing.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = TempDir::read(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
    text.replace(at, from.size(), to);
    TempDir::write(file, text);
}

class ReloadTest : public ServedBoardTest {
  protected:
    // Waits for `text` in the server's log.
    bool logged(const std::string& text) {
        for (int i = 0; i < 1000; ++i) {
            if (board_.server_log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(ReloadTest, ACallerStaysOnLineAcrossSighupAndSeesTheNewText) {
    TelnetClient c;
    log_on(c, "Alice");
    ASSERT_TRUE(c.send_line("1"));
    ASSERT_TRUE(c.expect("Command: ")) << c.excerpt();
    replace_in(data_dir() / "quendril.msg", "\nCommand: }", "\nYour order: }");
    ASSERT_TRUE(board_.server().signal(SIGHUP));
    ASSERT_TRUE(logged("SIGHUP: reloaded")) << board_.server_log();
    ASSERT_TRUE(c.send_line(""));
    EXPECT_TRUE(c.expect("Your order: ")) << c.excerpt();
    EXPECT_TRUE(board_.running());
    EXPECT_EQ(board_.server_log().find("shutting down"), std::string::npos) << board_.server_log();
}

TEST_F(ReloadTest, AFaultyMessageFileIsRefusedWithItsLineAndTheOldTextStays) {
    TelnetClient c;
    log_on(c, "Alice");
    ASSERT_TRUE(c.send_line("1"));
    ASSERT_TRUE(c.expect("Command: ")) << c.excerpt();
    replace_in(data_dir() / "quendril.msg", "\nCommand: }",
               "\nYour order: }\nnot an entry at all {");
    const auto r = board_.command({"reload"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quendril.msg:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was reloaded"), std::string::npos) << r.err;
    ASSERT_TRUE(c.send_line(""));
    EXPECT_TRUE(c.expect("Command: ")) << c.excerpt();
    // The same through SIGHUP: logged, and the board goes on.
    ASSERT_TRUE(board_.server().signal(SIGHUP));
    EXPECT_TRUE(logged("SIGHUP: quendril.msg:")) << board_.server_log();
    EXPECT_TRUE(board_.running());
}

TEST_F(ReloadTest, SettingsTakeEffectAndThoseOfTheNextStartAreNamed) {
    // At the default of 3, one wrong password lets the caller try again.
    TelnetClient first;
    ASSERT_TRUE(first.connect(board_.port()));
    ASSERT_TRUE(first.expect("User-ID: "));
    ASSERT_TRUE(first.send_line("Alice"));
    ASSERT_TRUE(first.expect("Password: "));
    ASSERT_TRUE(first.send_line("wrong-one"));
    ASSERT_TRUE(first.expect("User-ID: ")) << first.excerpt();

    const fs::path toml = data_dir() / "board.toml";
    replace_in(toml, "failed_logons = 3", "failed_logons = 1");
    replace_in(toml, "port = 2323", "port = 2424");
    replace_in(toml, "logons_waiting = 256", "logons_waiting = 8");
    replace_in(toml, "keys = \"USER\"", "keys = \"USER,PAYING\"");
    const auto r = board_.command({"reload"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("failed_logons, new_user.keys changed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("port: 2424 in board.toml, " + std::to_string(board_.port()) +
                         " while serving: takes effect at the next start"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("logons_waiting: 8 in board.toml, 256 while serving: takes effect at "
                         "the next start"),
              std::string::npos)
        << r.out;
    // The trail names each changed setting, old -> new.
    const auto audit = board_.command({"audit", "--tail", "1"});
    EXPECT_NE(audit.out.find("Reload  failed_logons 3 -> 1, new_user.keys \"USER\" -> "
                             "\"USER,PAYING\"\n"),
              std::string::npos)
        << audit.out;

    TelnetClient second;
    ASSERT_TRUE(second.connect(board_.port()));
    ASSERT_TRUE(second.expect("User-ID: "));
    ASSERT_TRUE(second.send_line("Alice"));
    ASSERT_TRUE(second.expect("Password: "));
    ASSERT_TRUE(second.send_line("wrong-two"));
    EXPECT_TRUE(second.closed_by_board()) << second.excerpt();
    EXPECT_TRUE(first.connected());
}

// A setting that waits for the next start is named by the reload that finds
// it changed in board.toml, not by every reload after: the board serves on
// a port of the command line's (not board.toml's 2323), and a reload of an
// untouched file names nothing.
TEST_F(ReloadTest, ASettingForTheNextStartIsNamedOnlyByTheReloadThatChangedIt) {
    const std::string nothing = "reloaded the message files and board.toml\n";
    const std::string waiting =
        nothing +
        "logons_waiting: 8 in board.toml, 256 while serving: takes effect at the next start\n";
    const fs::path toml = data_dir() / "board.toml";
    struct Step {
        const char* what;
        std::string from, to;  // board.toml's edit before the reload, if any
        std::string said;
    };
    const Step steps[] = {
        {"untouched, served on another port", "", "", nothing},
        {"logons_waiting changed", "logons_waiting = 256", "logons_waiting = 8", waiting},
        {"reloaded again", "", "", nothing},
        {"a reloadable one beside it", "failed_logons = 3", "failed_logons = 2",
         "reloaded the message files and board.toml: failed_logons changed\n"},
        {"logons_waiting as it is served", "logons_waiting = 8", "logons_waiting = 256", nothing},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.from.empty()) replace_in(toml, step.from, step.to);
        const auto r = board_.command({"reload"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, step.said);
    }
}

class ReloadWebTest : public ReloadTest {
  protected:
    void prepare() override { board_.serve_web(); }
};

// The web's pages, served on threads of their own, take the reloaded name and
// the choice to show the user-ids on line.
TEST_F(ReloadWebTest, TheWebPagesTakeTheReloadedSettings) {
    TelnetClient c;
    log_on(c, "Alice");
    const auto before = http_get(board_.web_port(), "/status.json");
    ASSERT_EQ(before.status, 200);
    EXPECT_NE(before.body.find("{\"name\":\"The board\","), std::string::npos) << before.body;
    EXPECT_EQ(before.body.find("Alice"), std::string::npos) << before.body;
    const fs::path toml = data_dir() / "board.toml";
    replace_in(toml, "name = \"The board\"", "name = \"Night Owl\"");
    replace_in(toml, "user_ids = false", "user_ids = true");
    const auto r = board_.command({"reload"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto after = http_get(board_.web_port(), "/status.json");
    ASSERT_EQ(after.status, 200);
    EXPECT_NE(after.body.find("{\"name\":\"Night Owl\","), std::string::npos) << after.body;
    EXPECT_NE(after.body.find("\"callers\":1,\"user_ids\":[\"Alice\"]"), std::string::npos)
        << after.body;
    const auto page = http_get(board_.web_port(), "/");
    EXPECT_NE(page.body.find("Night Owl"), std::string::npos) << page.body;
}

TEST_F(ReloadTest, AFaultyBoardTomlIsRefusedWithItsLine) {
    replace_in(data_dir() / "board.toml", "idle_minutes = 10", "idle_minutes = 0");
    const auto r = board_.command({"reload"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("board.toml:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("idle_minutes"), std::string::npos) << r.err;
    EXPECT_TRUE(board_.running());
    // The refusal is in the trail (read once board.toml loads again).
    replace_in(data_dir() / "board.toml", "idle_minutes = 0", "idle_minutes = 10");
    const auto audit = board_.command({"audit", "--tail", "1"});
    EXPECT_NE(audit.out.find("Reload refused  board.toml:"), std::string::npos)
        << audit.out << audit.err;
}

TEST_F(ReloadTest, SigtermTellsTheCallersAndStopsCleanly) {
    TelnetClient c;
    log_on(c, "Alice");
    EXPECT_EQ(board_.server().stop(), 0) << board_.server_log();
    EXPECT_TRUE(c.closed_by_board());
    EXPECT_NE(c.transcript().find("The board is shutting down"), std::string::npos) << c.excerpt();
    // A stopped board says so to `reload`.
    const auto r = board_.command({"reload"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no server is running"), std::string::npos) << r.err;
}

}  // namespace

// The main menu of the real board program, from a telnet caller's side: a
// key acts at once without Enter, a client in line mode may still send the
// whole line, what is typed after the key goes on to the module, and `W`
// shows who is on line without anybody's address.
#include "served_board.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testing_support;

const std::string LEFT = "Thanks for playing Lumbola!";

class MainMenu : public ServedBoardTest {
  protected:
    MainMenu() : ServedBoardTest({{"Alice", "sesame-42", {}}, {"Bob", "sesame-42", {}}}) {}
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(MainMenu, AKeyActsAtOnceAndWhatFollowsItGoesOn) {
    struct Case {
        const char* name;
        std::string keys;        // sent in one piece at the menu
        std::string want;        // what the board answers with
        std::string then;        // typed next, in the module; empty: nothing
        std::string not_before;  // must not show before `want`
    };
    const Case cases[] = {
        {"a key without Enter", "1", "Command: ", "X\r\n", ""},
        // The line end of a line-mode client is the key's: the module does
        // not get an empty line from it and ask again.
        {"a whole line", "1\r\n", "Command: ", "X\r\n", ""},
        {"the next line typed ahead", "1\r\nX\r\n", LEFT, "", ""},
        {"a cursor key does nothing", "\x1b[A1", "Command: ", "X\r\n", "No such choice"},
        {"Enter alone draws the menu again", "\r\n", "Main menu", "1X\r\n", ""},
        {"a key that is no choice", "?", "No such choice.", "1X\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetClient caller;
        log_on(caller, "Alice");
        const std::size_t from = caller.transcript().size();
        ASSERT_TRUE(caller.send(c.keys));
        ASSERT_TRUE(caller.expect(c.want)) << caller.excerpt();
        const std::string answer = caller.transcript().substr(from);
        if (!c.not_before.empty()) {
            EXPECT_EQ(answer.find(c.not_before), std::string::npos) << answer;
        }
        if (!c.then.empty()) {
            ASSERT_TRUE(caller.send(c.then));
            ASSERT_TRUE(caller.expect(LEFT)) << caller.excerpt();
        }
        EXPECT_EQ(count(caller.transcript().substr(from), "Command: "), 1u)
            << caller.transcript().substr(from);
        ASSERT_TRUE(caller.expect("Select: ")) << caller.excerpt();
        ASSERT_TRUE(caller.send("x"));
        EXPECT_TRUE(caller.expect("Goodbye!")) << caller.excerpt();
        EXPECT_TRUE(caller.closed_by_board());
    }
}

TEST_F(MainMenu, TheKeyIsEchoedOnlyWhenTheBoardEchoes) {
    for (const bool board_echoes : {false, true}) {
        SCOPED_TRACE(board_echoes ? "the board echoes" : "the terminal echoes");
        TelnetClient caller;
        log_on(caller, "Alice");
        if (board_echoes) {
            ASSERT_TRUE(caller.send("\xff\xfd\x01\r\n"));  // DO ECHO, and Enter to see it taken
            ASSERT_TRUE(caller.expect("Select: ")) << caller.excerpt();
        }
        const std::size_t from = caller.transcript().size();
        ASSERT_TRUE(caller.send("1"));
        ASSERT_TRUE(caller.expect("Command: ")) << caller.excerpt();
        EXPECT_EQ(caller.transcript().compare(from, 3, "1\r\n") == 0, board_echoes)
            << caller.transcript().substr(from);
    }
}

TEST_F(MainMenu, WShowsWhoIsOnLineAndWhereWithoutAddresses) {
    TelnetClient alice, bob, stranger;
    log_on(alice, "Alice");
    log_on(bob, "Bob");
    ASSERT_TRUE(bob.send("1"));
    ASSERT_TRUE(bob.expect("Command: ")) << bob.excerpt();
    ASSERT_TRUE(stranger.connect(board_.port()));
    ASSERT_TRUE(stranger.expect("User-ID: ")) << stranger.excerpt();

    const std::size_t from = alice.transcript().size();
    ASSERT_TRUE(alice.send("w"));
    ASSERT_TRUE(alice.expect("On line now")) << alice.excerpt();
    ASSERT_TRUE(alice.expect("Select: ")) << alice.excerpt();
    const std::string list = alice.transcript().substr(from);
    for (const char* row : {"Alice", "main menu", "Bob", "Lumbola", "logging on"})
        EXPECT_NE(list.find(row), std::string::npos) << row << " in:\n" << list;
    EXPECT_EQ(list.find("127.0.0.1"), std::string::npos) << list;
    // No row is wider than a screen.
    for (std::size_t b = 0, e; (e = list.find("\r\n", b)) != std::string::npos; b = e + 2)
        EXPECT_LE(e - b, 80u) << list.substr(b, e - b);
    // The menu goes on answering: W asked no line of its own.
    ASSERT_TRUE(alice.send("1"));
    EXPECT_TRUE(alice.expect("Command: ")) << alice.excerpt();
}

}  // namespace

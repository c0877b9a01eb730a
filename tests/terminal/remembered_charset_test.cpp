// The real board program: the U choice at the main menu is kept for the user
// and wins over the terminal type at later calls, also after a restart.
#include "served_board.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

std::string terminal_type(const std::string& type) {
    return "\xff\xfb\x18\xff\xfa\x18" + std::string(1, '\0') + type + "\xff\xf0";
}

class RememberedCharset : public ServedBoardTest {
  protected:
    // Logs Alice on from a terminal of this type; what the menu says of UTF-8.
    std::string menu_from(TelnetClient& c, const std::string& type) {
        if (!c.connect(board_.port())) return "no connection";
        if (!c.send(terminal_type(type)) || !c.expect("User-ID: ")) return c.excerpt();
        c.send_line("alice");  // the user-id in any case
        if (!c.expect("Password: ")) return c.excerpt();
        c.send_line(password_of("Alice"));
        if (!c.expect("UTF-8 terminal: ") || !c.expect("\r\n")) return c.excerpt();
        return last_answer(c);
    }
    static std::string last_answer(const TelnetClient& c) {
        const std::string& all = c.transcript();
        const std::size_t at = all.rfind("UTF-8 terminal: ");
        return all.substr(at + 16, all.find("\r\n", at) - at - 16);
    }
    void toggle(TelnetClient& c, const std::string& now) {
        ASSERT_TRUE(c.expect("Select: "));
        ASSERT_TRUE(c.send_line("U"));
        ASSERT_TRUE(c.expect("UTF-8 terminal: " + now)) << c.excerpt();
        ASSERT_TRUE(c.send_line("X"));
        ASSERT_TRUE(c.closed_by_board());
    }
};

TEST_F(RememberedCharset, TheChoiceWinsOverTheTypeAtLaterLogons) {
    {
        TelnetClient c;
        EXPECT_EQ(menu_from(c, "xterm-256color"), "on");
        toggle(c, "off");
    }
    {
        TelnetClient c;
        EXPECT_EQ(menu_from(c, "xterm-256color"), "off");
        toggle(c, "on");
    }
    std::string error;
    ASSERT_TRUE(board_.stop(error)) << error;
    ASSERT_TRUE(board_.start({}, error)) << error;
    TelnetClient c;
    EXPECT_EQ(menu_from(c, "ansi"), "on");
}

TEST_F(RememberedCharset, GoesWithTheAccount) {
    {
        TelnetClient c;
        EXPECT_EQ(menu_from(c, "xterm"), "on");
        toggle(c, "off");
    }
    const auto deleted = board_.command({"user", "delete", "Alice", "--yes"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    const auto added = board_.command({"user", "add", "Alice", "--password-stdin"}, "sesame-42\n");
    ASSERT_EQ(added.status, 0) << added.err;
    TelnetClient c;
    EXPECT_EQ(menu_from(c, "xterm"), "on");  // a new Alice: the type's default
}

}  // namespace

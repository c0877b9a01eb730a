// The caller's terminal on a real telnet line: the character set its type
// gets and the one the user chose, typing on a UTF-8 terminal, a window too
// small for a form, the warning before the idle time-out, and keys typed
// ahead of the prompt that wants them.
#include "telnet_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using testing_terminal::MEMBER;
using testing_terminal::SYSOP;
using testing_terminal::TelnetLine;
using testing_terminal::terminal_type;
using testing_terminal::window;

namespace {

// Lumbola's command prompt takes lines, echoed as typed; the main menu takes
// single keys.
void enter_lumbola(TelnetLine& l) {
    l.type("1");
    ASSERT_TRUE(l.until([&] { return l.has("<36 "); })) << l.seen;
}

struct Charset : ::testing::Test, TelnetLine {
    void enter_lumbola() { ::enter_lumbola(*this); }
};

TEST_F(Charset, TheTerminalTypeGivesTheDefault) {
    for (const auto& [kind, utf8] :
         {std::pair{"XTERM-256color", true}, std::pair{"ansi", false}, std::pair{"", false}}) {
        call(*kind ? terminal_type(kind) : "");
        log_on(MEMBER);
        EXPECT_TRUE(has(std::string("UTF-8 terminal: ") + (utf8 ? "on" : "off"))) << kind;
        enter_lumbola();
        // A CP437 a-umlaut: on a UTF-8 terminal that byte is no character.
        const char want = utf8 ? '?' : '\x84';  // the echo
        type("\x84");
        EXPECT_TRUE(until([&] { return wire.back() == want; })) << kind;
    }
}

TEST_F(Charset, WhatAUtf8TerminalTypesIsCp437AlsoWhenSplit) {
    call(terminal_type("xterm"));
    log_on(MEMBER);
    enter_lumbola();
    type("\xc3");
    ASSERT_TRUE(until([&] { return true; }));
    type("\xa4\xe2\x82\xac");  // the rest of a-umlaut, then a euro sign
    ASSERT_TRUE(until([&] { return has("\x84?"); })) << seen;
    // Echoed back as the caller's terminal shows it.
    EXPECT_NE(wire.find("\xc3\xa4?"), std::string::npos);
}

TEST_F(Charset, TheUsersChoiceWinsOverTheTypeAtTheNextCall) {
    call(terminal_type("xterm"));
    log_on(MEMBER);
    type("U\r");
    ASSERT_TRUE(until([&] { return has("UTF-8 terminal: off"); }));
    call(terminal_type("xterm"));
    log_on(MEMBER);
    EXPECT_TRUE(has("UTF-8 terminal: off")) << seen;
    EXPECT_EQ(wire.find("\xe2\x94"), std::string::npos);  // no box drawing as UTF-8

    // Another user on the same terminal keeps the type's default.
    call(terminal_type("xterm"));
    log_on(SYSOP);
    EXPECT_TRUE(has("UTF-8 terminal: on")) << seen;
}

struct SmallWindow : ::testing::Test, TelnetLine {
    void open_prize_editor(int width, int height) {
        call(window(width, height));
        log_on(SYSOP);
        type("1\r2\r");
        ASSERT_TRUE(until([&] { return t.board().in_form(0); })) << seen;
        ASSERT_TRUE(until([&] { return has("Enlarge it"); })) << seen;
    }
};

TEST_F(SmallWindow, IsToldTheSizeNeededAndQLeavesAsIfQuit) {
    open_prize_editor(60, 20);
    EXPECT_TRUE(has("This needs a window of at least 80 x 24; yours is 60 x 20.\r\nEnlarge it, "
                    "or press Q to leave."));
    EXPECT_FALSE(has("Ctrl-X abandon"));  // the form was never drawn
    type("q");
    ASSERT_TRUE(until([&] { return has("<26>"); })) << seen;  // "could not be used"
    EXPECT_FALSE(t.board().in_form(0));
}

TEST_F(SmallWindow, EnlargedGoesOnIntoTheForm) {
    open_prize_editor(80, 23);
    type(window(80, 24));
    ASSERT_TRUE(until([&] { return has("Ctrl-X abandon"); })) << seen;
    EXPECT_NE(screen.row(23).find("Prize Editor"), std::string::npos) << screen.row(23);
    type("\x18");  // Ctrl-X: nothing changed, the form ends
    ASSERT_TRUE(until([&] { return has("<27>"); })) << seen;
}

struct Idle : ::testing::Test, TelnetLine {
    void enter_lumbola() { ::enter_lumbola(*this); }
};

TEST_F(Idle, AMinuteBeforeTheTimeOutTheCallerIsWarnedAndAKeyPutsItOff) {
    const std::string warning = "You will be logged off in one minute unless you press a key.";
    call();
    log_on(MEMBER);
    enter_lumbola();
    const std::size_t before = wire.size();
    type("E");  // typed, not yet entered
    ASSERT_TRUE(until([&] { return wire.size() > before && wire.back() == 'E'; }));
    std::string typed = screen.row(screen.cursor_row());
    typed.erase(typed.find_last_not_of(' ') + 1);
    wait_ms(59'000);
    EXPECT_FALSE(has(warning));
    wait_ms(2'000);
    ASSERT_TRUE(has(warning)) << seen;
    // On a line of its own, and the prompt with what was typed comes back.
    EXPECT_TRUE(at(typed)) << screen.row(screen.cursor_row());
    EXPECT_NE(screen.row(screen.cursor_row() - 1).find(warning), std::string::npos);

    type("2");  // any key
    ASSERT_TRUE(until([&] { return at(typed + "2"); }));
    wait_ms(61'000);
    EXPECT_FALSE(has("idle too long")) << seen;
    EXPECT_NE(seen.find(warning), seen.rfind(warning));  // warned once more
    wait_ms(60'000);
    EXPECT_TRUE(has("You have been idle too long. Goodbye.")) << seen;
}

TEST_F(Idle, InAFormTheWarningIsOnTheStatusLine) {
    call();
    log_on(SYSOP);
    type("1\r2\r");
    ASSERT_TRUE(until([&] { return has("Ctrl-X abandon"); })) << seen;
    wait_ms(61'000);
    EXPECT_EQ(screen.row(23).rfind("You will be logged off in one minute", 0), 0u)
        << screen.row(23);
    type("\t");  // a key: the usual status line again, and the time begins anew
    ASSERT_TRUE(until([&] { return screen.row(23).rfind("Prize Editor", 0) == 0; }));
    wait_ms(61'000);
    EXPECT_TRUE(t.board().in_form(0));
    EXPECT_FALSE(has("idle too long"));
}

struct Ahead {
    const char* name;
    testing_support::Caller who;
    bool at_menu;                      // typed at the main menu, else with the logon
    std::string keys;                  // one packet
    std::vector<std::string> answers;  // what the board answers, in this order
};

void PrintTo(const Ahead& a, std::ostream* os) {
    *os << a.name;
}

class TypeAhead : public ::testing::TestWithParam<Ahead>, public TelnetLine {};

TEST_P(TypeAhead, KeysTypedAheadAreAnsweredInTurn) {
    const Ahead& a = GetParam();
    call();
    if (a.at_menu) {
        log_on(a.who);
        seen.clear();
        type(a.keys);
    } else {
        ASSERT_TRUE(until([&] { return has("User-ID: "); }));
        type(a.who.user_id + "\r" + testing_terminal::PASSWORD + "\r" + a.keys);
    }
    ASSERT_TRUE(until([&] { return has(a.answers.back()); })) << seen;
    std::size_t from = 0;
    for (const std::string& answer : a.answers) {
        const std::size_t found = seen.find(answer, from);
        ASSERT_NE(found, std::string::npos) << answer << " after " << from << " in " << seen;
        from = found + answer.size();
    }
    // A password typed ahead behind its user-id is not echoed.
    EXPECT_FALSE(has(testing_terminal::PASSWORD)) << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Packets, TypeAhead,
    ::testing::Values(
        // The logon's password check comes between; the lines wait for it.
        Ahead{
            "BehindThePassword", MEMBER, false, "1\rX\r", {"Select: ", "<36 ", "<35>", "Select: "}},
        // "(press Enter)" takes the Enter, and the command after it is one.
        Ahead{"PressEnterPause",
              MEMBER,
              true,
              "1\rE\r\rX\r",
              {"<36 ", "<34>", "<36 ", "<35>", "Select: "}},
        // Keys behind the line that opens a form are the form's, and the lines
        // after the key that ends it are lines again.
        Ahead{"IntoAFormAndOut",
              SYSOP,
              true,
              "1\r2\r\x18\rX\r",
              {"<25>", "Ctrl-X abandon", "<27>", "<25>", "<35>", "Select: "}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

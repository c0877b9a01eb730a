// The caller's character set: the default a terminal type gets, and what a
// UTF-8 terminal types turned into the board's CP437.
#include "lines/utf8_input.h"
#include "sessions/terminal_types.h"

#include <gtest/gtest.h>

namespace {

// Two independent tables drive this code. One pairs a terminal type's name with the UTF-8 default
// it must give; the other feeds raw reads to a converter and compares the joined CP437 output.
// Neither needs a running board or a socket.
struct Type {
    const char* name;
    bool utf8;
};

class TerminalType : public ::testing::TestWithParam<Type> {};

TEST_P(TerminalType, DecidesTheDefaultCharacterSet) {
    EXPECT_EQ(board::sessions::utf8_by_terminal_type(GetParam().name), GetParam().utf8)
        << GetParam().name;
}

// Case does not matter, and a longer name does not simply inherit its stem's answer: "Linux" is
// UTF-8, "linux-16color" is not. No type at all means CP437.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalType,
    ::testing::Values(Type{"xterm", true}, Type{"XTERM-256COLOR", true}, Type{"screen.xterm", true},
                      Type{"tmux-256color", true}, Type{"rxvt-unicode-256color", true},
                      Type{"alacritty", true}, Type{"kitty", true}, Type{"foot", true},
                      Type{"WezTerm", true}, Type{"vte-256color", true}, Type{"Linux", true},
                      Type{"ansi", false}, Type{"ANSI-BBS", false}, Type{"pcansi", false},
                      Type{"SyncTERM", false}, Type{"cp437", false}, Type{"", false},
                      Type{"vt100", false}, Type{"rxvt", false}, Type{"kitty-direct", false},
                      Type{"linux-16color", false}));

struct Typed {
    const char* name;
    std::vector<std::string> reads;  // as they arrive, possibly cut mid-character
    std::string cp437;
};

class Utf8Typing : public ::testing::TestWithParam<Typed> {};

TEST_P(Utf8Typing, ReachesTheBoardAsCp437) {
    // One converter serves all reads of a case, since it must hold an unfinished character between
    // calls: "\xc3" then "\xa9!" gives "\x82!".
    board::lines::Utf8Input input;
    std::string out;
    for (const std::string& read : GetParam().reads)
        out += input.to_cp437(read);
    EXPECT_EQ(out, GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Typing,
    ::testing::Values(Typed{"Ascii", {"Hello\r\x1b[A"}, "Hello\r\x1b[A"},
                      Typed{"Umlauts", {"J\xc3\xbcrg \xc3\x84"}, "J\x81rg \x8e"},
                      Typed{"BoxAndGreek", {"\xe2\x95\x90\xce\xb1\xe2\x96\x88"}, "\xcd\xe0\xdb"},
                      Typed{"SplitTwoByte", {"\xc3", "\xa9!"}, "\x82!"},
                      Typed{"SplitThreeByteEveryByte", {"\xe2", "\x82", "\xa7"}, "\x9e"},
                      Typed{"NoCp437Form", {"\xe2\x82\xac \xf0\x9f\x98\x80 \xc5\x93"}, "? ? ?"},
                      Typed{"StrayContinuation", {"a\x80z"}, "a?z"},
                      Typed{"CutShortThenAscii", {"\xc3", "x"}, "?x"},
                      Typed{"Overlong", {"\xc0\xaf\xe0\x80\xaf"}, "??"},
                      Typed{"Surrogate", {"\xed\xa0\x80"}, "?"},
                      Typed{"NoLeadAtAll", {"\xff\xfe"}, "??"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

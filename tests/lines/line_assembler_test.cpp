/*
 * Feeds typed bytes to a LineAssembler and checks its three outputs: finished lines, the echo for
 * the caller, and raw bytes. In line mode bytes gather in a partial line until an Enter, and
 * erasing, the length limit and the echo mode act on the way; in raw mode they bypass the lines
 * and come out through take_raw. Each take empties what it returns, so the order of the checks
 * matters. The assembler also remembers a CR across feeds and mode switches, so that a following
 * LF or NUL is not a second Enter.
 */
#include "lines/line_assembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace board::lines {
namespace {

// Bytes from numbers: bytes({'a', 0, 0xFF}).
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    // Narrowing to uint8_t first gives 0xFF the same byte whether char is signed or not, and a 0
    // stays in the string as a byte.
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
    return s;
}

// Drains the finished lines, so a second call returns only those ended since. An empty line is
// still a value, so it does not end the loop; only nullopt does.
std::vector<std::string> lines_of(LineAssembler& a) {
    std::vector<std::string> lines;
    while (auto line = a.next_line())
        lines.push_back(*line);
    return lines;
}

struct LineCase {
    const char* name;
    // Each read is fed by itself, which lets a case split a line end between two feeds.
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    std::string partial;
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, Assemble) {
    const LineCase& c = GetParam();
    LineAssembler a;
    a.set_echo(Echo::off);
    for (const auto& r : c.reads)
        a.feed(r);
    EXPECT_EQ(lines_of(a), c.lines);
    EXPECT_EQ(a.partial(), c.partial);
    EXPECT_EQ(a.take_raw(), "");
}

// In EmptyLinesAreEnters the bytes CR LF, CR LF, LF, CR make four Enters. In CrCrIsTwoLines the LF
// belongs to the second CR, so there are two. ControlBytesDropped loses the ESC alone: the "[A"
// behind it is printable and stays.
INSTANTIATE_TEST_SUITE_P(
    Endings, Lines,
    testing::Values(LineCase{"CrLf", {"one\r\ntwo\r\n"}, {"one", "two"}, ""},
                    LineCase{"CrNul",
                             {bytes({'o', 'n', 'e', '\r', 0, 't', 'w', 'o', '\r', 0})},
                             {"one", "two"},
                             ""},
                    LineCase{"LoneCr", {"one\rtwo\r"}, {"one", "two"}, ""},
                    LineCase{"BareLf", {"one\ntwo\n"}, {"one", "two"}, ""},
                    LineCase{"CrLfSplit", {"one\r", "\ntwo\r", "\n"}, {"one", "two"}, ""},
                    LineCase{"CrNulSplit", {"one\r", bytes({0}), "two"}, {"one"}, "two"},
                    LineCase{"EmptyLinesAreEnters", {"\r\n\r\n\n\r"}, {"", "", "", ""}, ""},
                    LineCase{"CrCrIsTwoLines", {"\r", "\r", "\n"}, {"", ""}, ""},
                    LineCase{"Unfinished", {"abc"}, {}, "abc"},
                    LineCase{"DelAndBsErase", {"abc\x7F\x08", "d\r\n"}, {"ad"}, ""},
                    LineCase{"EraseOnEmptyLine", {"\x7F\x08\x08x\r"}, {"x"}, ""},
                    LineCase{"ControlBytesDropped",
                             {bytes({'a', 0x1B, '[', 'A', '\t', 0, 0x07, 'b', 0x1F, '\r'})},
                             {"a[Ab"},
                             ""},
                    LineCase{"Cp437Kept",
                             {bytes({0xFF, 0x80, 0xB0, ' ', '~', '\r'})},
                             {bytes({0xFF, 0x80, 0xB0, ' ', '~'})},
                             ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(LineAssembler, OverlongLineIsCut) {
    LineAssembler a(5);
    a.feed("abcdefgh");
    EXPECT_EQ(a.partial(), "abcde");
    EXPECT_EQ(a.take_echo(), "abcde");
    a.feed("\x7F"
           "xyz\r\n");
    // DEL removes the "e" and leaves four characters, so "x" fits as the fifth; "y" and "z" are
    // past the limit and are not echoed either.
    EXPECT_EQ(a.take_echo(), "\b \bx\r\n");
    EXPECT_EQ(lines_of(a), std::vector<std::string>{"abcdx"});

    LineAssembler d;
    d.feed(std::string(1000, 'q') + "\n");
    // Without an argument the limit is 255 characters; the other 745 are dropped, but the Enter
    // still counts.
    EXPECT_EQ(lines_of(d), std::vector<std::string>{std::string(255, 'q')});

    // Lowering the limit cuts what is already typed.
    d.feed("abcdef");
    d.set_max_length(3);
    d.feed("g\r");
    EXPECT_EQ(lines_of(d), std::vector<std::string>{"abc"});
}

struct EchoCase {
    Echo mode;
    std::string echo;
};

class Echoes : public testing::TestWithParam<EchoCase> {};

// After "pwx" the DEL and the BS take away "x" and "w", so "k" follows "p". The ESC shows nothing,
// not even a star in password mode, and the LF in the second feed belongs to the CR before it and
// adds no echo.
TEST_P(Echoes, TypedTextErasingAndEnter) {
    LineAssembler a;
    a.set_echo(GetParam().mode);
    a.feed(bytes({'p', 'w', 0x1B, 'x', 0x7F, '\x08', 'k', '\r'}));
    a.feed(bytes({'\n'}));
    EXPECT_EQ(a.take_echo(), GetParam().echo);
    EXPECT_EQ(a.take_echo(), "");
    EXPECT_EQ(lines_of(a), std::vector<std::string>{"pk"});
}

INSTANTIATE_TEST_SUITE_P(Modes, Echoes,
                         testing::Values(EchoCase{Echo::on, "pwx\b \b\b \bk\r\n"},
                                         EchoCase{Echo::password, "***\b \b\b \b*\r\n"},
                                         EchoCase{Echo::off, ""}));

TEST(LineAssembler, RawModeHandsOverEveryByteButFoldsEnter) {
    LineAssembler a;
    a.set_raw(true);
    a.feed(bytes({0x1B, '[', 'A', '\r', '\n', 'x', '\r', 0, 'y', '\n', 0, 0x7F, '\r'}));
    a.feed("\nz");
    // The LF and the NUL right after a CR are gone, while the lone LF and the NUL behind it stay.
    // The last CR ends its feed, so the LF that opens the next one is dropped too.
    EXPECT_EQ(a.take_raw(),
              bytes({0x1B, '[', 'A', '\r', 'x', '\r', 'y', '\n', 0, 0x7F, '\r', 'z'}));
    EXPECT_EQ(a.take_raw(), "");
    EXPECT_EQ(a.take_echo(), "");
    EXPECT_EQ(a.next_line(), std::nullopt);
}

TEST(LineAssembler, EnterSplitAcrossAModeSwitchCountsOnce) {
    LineAssembler a;
    a.set_echo(Echo::off);
    a.feed("menu\r");
    a.set_raw(true);  // the board opens a form on that line
    a.feed("\n\x1b");
    EXPECT_EQ(a.take_raw(), "\x1b");
    a.feed("\r");
    a.set_raw(false);  // the form ends on Enter
    a.feed("\nname\r\n");
    EXPECT_EQ(a.take_raw(), "\r");
    // "menu" was finished before the first switch and is still there: a mode switch keeps finished
    // lines.
    EXPECT_EQ(lines_of(a), (std::vector<std::string>{"menu", "name"}));
}

TEST(LineAssembler, FeedingALineAtATimeLeavesTheRestForTheNextMode) {
    LineAssembler a;
    a.set_echo(Echo::off);
    const std::string packet = "menu\r\n\x1b[Bx\rlast\r\n";
    std::string_view rest = packet;
    // feed_line returns how many bytes it took, and the caller must pass the remainder again. Here
    // it stops after "menu" and its CR, so a mode set in between applies to the rest.
    rest.remove_prefix(a.feed_line(rest));
    EXPECT_EQ(rest, "\n\x1b[Bx\rlast\r\n");  // the LF of the CR LF is not taken yet
    EXPECT_EQ(lines_of(a), std::vector<std::string>{"menu"});
    a.set_raw(true);  // the line opened a form: the keys typed behind it are its
    // Six bytes reach just to the form's Enter: the LF left from "menu", ESC, "[", "B", "x" and
    // CR. The LF is swallowed even though the mode changed in between.
    rest.remove_prefix(a.feed_line(rest.substr(0, 6)));
    EXPECT_EQ(a.take_raw(), "\x1b[Bx\r");
    a.set_raw(false);  // and the form ended on that Enter
    rest.remove_prefix(a.feed_line(rest));
    EXPECT_EQ(rest, "\n");
    // Taking the left-over LF alone must use it up without adding an empty line.
    rest.remove_prefix(a.feed_line(rest));
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(lines_of(a), std::vector<std::string>{"last"});
}

TEST(LineAssembler, ModeSwitchDropsThePartLine) {
    LineAssembler a;
    a.feed("half");
    a.set_raw(true);
    a.set_raw(false);
    a.feed("new\n");
    // If the part typed before the switch were kept, this would be "halfnew".
    EXPECT_EQ(lines_of(a), std::vector<std::string>{"new"});
}

}  // namespace
}  // namespace board::lines

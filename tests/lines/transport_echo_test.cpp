#include "lines/transport_echo.h"

#include "lines/cp437.h"
#include "lines/line_assembler.h"
#include "lines/utf8_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace board::lines {
namespace {

// The board's side of a line, as the caller's line takes typed bytes: the
// character set, the assembler, its echo in the caller's character set.
struct BoardSide {
    LineAssembler line;
    Utf8Input input;
    bool utf8 = false;

    std::string take(std::string_view bytes) {
        line.feed(utf8 ? input.to_cp437(bytes) : std::string(bytes));
        while (line.next_line()) {
        }
        const std::string echo = line.take_echo();
        return utf8 ? cp437_to_utf8(echo) : echo;
    }
    ReadMode mode() const { return read_mode_of(line, utf8, input); }
};

struct Typing {
    const char* name;
    Echo echo;
    std::size_t max_length;
    bool utf8;
    std::string before;              // typed and taken by the board before it was held
    std::vector<std::string> reads;  // typed while the board is held
    std::string held_echo;           // what the transport echoes meanwhile
};

void PrintTo(const Typing& t, std::ostream* os) {
    *os << t.name;
}

BoardSide board_for(const Typing& t) {
    BoardSide board;
    board.line.set_max_length(t.max_length);
    board.line.set_echo(t.echo);
    board.utf8 = t.utf8;
    return board;
}

class TypingEcho : public testing::TestWithParam<Typing> {};

// The board is held after `before`: the transport echoes from the mode it
// was last given, up to the first line end, and reads no further than that.
TEST_P(TypingEcho, WhileTheBoardIsHeldAsTheBoardWould) {
    const Typing& t = GetParam();
    BoardSide board = board_for(t);
    TransportEcho io;
    io.echo(t.before, true);
    board.take(t.before);
    io.board_took(board.mode());
    std::string echoed, handed;
    bool line_ended = false;
    for (const std::string& read : t.reads) {
        ASSERT_TRUE(io.may_read()) << "read on after a line end";
        const TransportEcho::Made made = io.echo(read, true);
        echoed += made.text;
        handed += read.substr(0, made.mark.bytes);
        line_ended = !io.may_read();
    }
    EXPECT_EQ(echoed, t.held_echo);
    // The bytes it says it echoed are those the board echoes the same for.
    EXPECT_EQ(board.take(handed), t.held_echo);
    if (line_ended) {
        EXPECT_NE(handed.find_first_of("\r\n"), std::string::npos);
    }
}

// The board takes each read before the next: the transport, told the mode
// after each, echoes up to a line end; the board echoes the rest of the read
// itself, and the caller sees what the board alone would have echoed.
TEST_P(TypingEcho, ReadByReadWithTheBoardsRestIsTheBoardsOwnEcho) {
    const Typing& t = GetParam();
    BoardSide board = board_for(t);
    BoardSide alone = board_for(t);
    TransportEcho io;
    io.echo(t.before, true);
    board.take(t.before);
    alone.take(t.before);
    io.board_took(board.mode());
    std::string shown, expected;
    for (const std::string& read : t.reads) {
        const TransportEcho::Made made = io.echo(read, true);
        shown += made.text;
        board.take(read.substr(0, made.mark.bytes));  // its echo is dropped
        shown += board.take(read.substr(made.mark.bytes));
        expected += alone.take(read);
        io.board_took(board.mode());
    }
    EXPECT_EQ(shown, expected);
}

const std::string kEAcute = "\xC3\xA9";  // é in UTF-8; 0x82 in CP437

INSTANTIATE_TEST_SUITE_P(
    Typings, TypingEcho,
    testing::Values(
        Typing{"Plain", Echo::on, 255, false, "", {"ab", "c"}, "abc"},
        Typing{"ErasePastStart", Echo::on, 255, false, "ab", {"\b\b\b", "\x7F"}, "\b \b\b \b"},
        Typing{"MaxLength", Echo::on, 4, false, "ab", {"cdef", "\bg"}, "cd\b \bg"},
        Typing{"PasswordStars", Echo::password, 255, true, "", {"se" + kEAcute, "\b"}, "***\b \b"},
        Typing{"PasswordOff", Echo::off, 255, false, "", {"secret\r\n"}, ""},
        Typing{"ControlBytesDropped", Echo::on, 255, false, "", {"a\x1b\tb\x01"}, "ab"},
        Typing{"Utf8ToUtf8Caller", Echo::on, 255, true, "", {"x" + kEAcute}, "x" + kEAcute},
        Typing{"Utf8SplitAcrossReads", Echo::on, 255, true, "\xC3", {"\xA9!"}, kEAcute + "!"},
        Typing{"Utf8ToCp437Caller", Echo::on, 255, false, "", {kEAcute}, kEAcute},
        Typing{"Cp437ByteFF", Echo::on, 255, false, "", {"\xFF"}, "\xFF"},
        Typing{"LineEndStopsTheEcho", Echo::on, 255, false, "", {"ab\r\ncd"}, "ab\r\n"},
        Typing{"CrLfSplitAcrossReads", Echo::on, 255, false, "ab\r", {"\ncd\r"}, "cd\r\n"},
        Typing{"BareLfEndsTheLine", Echo::on, 255, false, "", {"a\nb"}, "a\r\n"}),
    [](const testing::TestParamInfo<Typing>& typing) { return std::string(typing.param.name); });

// Raw input (a form, the menu) and a transport never told a mode: nothing is
// echoed, and a read waits for the board to take the last.
TEST(TransportEcho, WithoutAModeEchoesNothingAndReadsOneAtATime) {
    TransportEcho io;
    EXPECT_TRUE(io.may_read());
    const TransportEcho::Made first = io.echo("abc", true);
    EXPECT_EQ(first.text, "");
    EXPECT_EQ(first.mark.bytes, 0u);
    EXPECT_FALSE(io.may_read());
    io.board_took(std::nullopt);
    EXPECT_TRUE(io.may_read());
    EXPECT_EQ(io.echo("def", true).text, "");
}

// A caller who does not let the board echo gets no echo; the bytes are not
// marked as echoed, so the board does as it does without.
TEST(TransportEcho, ACallerEchoingItselfGetsNone) {
    TransportEcho io;
    io.echo("", true);
    io.board_took(ReadMode{});
    const TransportEcho::Made made = io.echo("abc", false);
    EXPECT_EQ(made.text, "");
    EXPECT_EQ(made.mark.bytes, 0u);
}

// Reading ahead is bounded while the board takes nothing: a caller typing
// without pause is held back by TCP. A mode the board gave while more was
// handed is older than what the transport knows, and does not reset it.
TEST(TransportEcho, ReadsAheadBoundedAndKeepsItsOwnCount) {
    TransportEcho io;
    io.echo("", true);
    ReadMode mode;
    mode.max_length = 1000;
    io.board_took(mode);
    std::size_t handed = 0;
    while (io.may_read()) {
        io.echo("aaaa", true);
        handed += 4;
        ASSERT_LE(handed, TransportEcho::read_ahead + 4);
    }
    EXPECT_GE(handed, TransportEcho::read_ahead);
    io.board_took(mode);  // the board took the first read, saying "nothing typed yet"
    EXPECT_EQ(io.echo("\b", true).text, "\b \b") << "the partial line was forgotten";
}

// Marks carry the board's writes the transport had when it echoed, so that
// the board can tell whether its output went out after the echo.
TEST(TransportEcho, MarksTheWritesSeen) {
    TransportEcho io;
    io.echo("", true);
    io.board_took(ReadMode{});
    io.board_wrote();
    io.board_wrote();
    EXPECT_EQ(io.echo("a", true).mark.writes_seen, 2u);
}

}  // namespace
}  // namespace board::lines

/*
 * Pins down a printf-like formatter whose arguments carry their own kind, so a directive that
 * doesn't match its argument prints that argument's natural text. The first tests are tables of
 * format, arguments and expected text that run_table() feeds to format_text(). The later ones
 * cover limits: the cap on width and precision, the size bound of format_append() and the room
 * format_into() leaves for the terminator.
 */
#include "messages/format_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace board::messages;

namespace {

// The members are, in order, the kind, the signed value, the unsigned value, the text pointer and
// the text's bound. Only those that belong to the kind are filled.
HostArg I(int64_t v) {
    return HostArg{HostArg::Int, v, 0, nullptr, 0};
}
HostArg U(uint64_t v) {
    return HostArg{HostArg::Uint, 0, v, nullptr, 0};
}
HostArg T(const char* s) {
    return host_arg(s);
}
HostArg C(char c) {
    return host_arg(c);
}

std::string format(std::string_view f, const std::vector<HostArg>& args) {
    return format_text(f, args.data(), args.size());
}

struct Case {
    const char* format;
    std::vector<HostArg> args;
    std::string expected;
};

void run_table(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(format(c.format, c.args), c.expected) << "format \"" << c.format << "\"";
    }
}

TEST(FormatText, MatchingDirectivesWithFlagsWidthAndPrecision) {
    // Some rows follow less familiar printf rules: a precision switches off the 0 flag, so %08.3d
    // of 7 is padded with blanks to "     007"; %.0d of 0 prints nothing; and + has no effect on
    // an unsigned value.
    run_table({
        {"%s and %s", {T("this"), T("that")}, "this and that"},
        {"%d %i %ld", {I(-42), I(7), I(1234567890123)}, "-42 7 1234567890123"},
        {"%u %lu", {U(42), U(std::numeric_limits<uint64_t>::max())}, "42 18446744073709551615"},
        {"%d", {I(std::numeric_limits<int64_t>::min())}, "-9223372036854775808"},
        {"<%c>", {C('x')}, "<x>"},
        {"100%% %d%%", {I(5)}, "100% 5%"},
        {"[%5d][%-5d][%05d][%05d]", {I(42), I(42), I(42), I(-42)}, "[   42][42   ][00042][-0042]"},
        {"[%+d][% d][%+d][%+u]", {I(42), I(42), I(-42), U(42)}, "[+42][ 42][-42][42]"},
        {"[%.3d][%8.3d][%-8.3d][%08.3d]",
         {I(7), I(7), I(-7), I(7)},
         "[007][     007][-007    ][     007]"},
        {"[%.0d][%.d][%#d]", {I(0), I(0), I(5)}, "[][][5]"},
        {"[%.2s][%5s][%-5s][%5.1s]",
         {T("abcdef"), T("ab"), T("ab"), T("xyz")},
         "[ab][   ab][ab   ][    x]"},
        {"[%3c][%-3c]", {C('a'), C('b')}, "[  a][b  ]"},
    });
}

TEST(FormatText, MismatchedKindsPrintTheArgumentsNaturalText) {
    // Flags and width still apply, but by the argument's kind: %05s of 42 gives 00042. An integer
    // under %c prints its digits, so 65 gives "65" and not "A", and the largest unsigned value
    // under %d doesn't turn into -1.
    run_table({
        {"%d|%5d", {T("abc"), T("ab")}, "abc|   ab"},
        {"%s|%5s|%05s", {I(42), I(-3), I(42)}, "42|   -3|00042"},
        {"%c|%c", {I(65), U(66)}, "65|66"},
        {"%s|%d|%3u", {C('A'), C('B'), C('C')}, "A|B|  C"},
        {"%u", {I(-5)}, "-5"},
        {"%d", {U(std::numeric_limits<uint64_t>::max())}, "18446744073709551615"},
        {"%ld", {T("long")}, "long"},
    });
}

TEST(FormatText, MissingArgumentsAndNullTextsPrintNothing) {
    // An absent or null argument drops its padding too: %5s of a null text gives nothing, not five
    // blanks. A kind outside the enumeration is treated the same way.
    run_table({
        {"a%sb%dc%ud%ce", {}, "abcde"},
        {"%s-%s-%d", {T("x")}, "x--"},
        {"[%s][%5s]", {T(nullptr), HostArg{HostArg::Text, 0, 0, nullptr, 10}}, "[][]"},
        {"[%s]", {HostArg{static_cast<HostArg::Kind>(9), 1, 1, "x", 1}}, "[]"},
    });
    // A null array must not be read, even when the count claims five arguments.
    EXPECT_EQ(format_text("%s%d", nullptr, 5), "");
}

TEST(FormatText, OtherDirectivesStandAsWrittenAndTakeNoArgument) {
    int untouched = 1234;
    // A directive that is copied leaves the arguments alone: in "%x %s" the single argument goes
    // to %s. In "%5%d" the copy ends before the second %, which starts a new directive, so 7 gives
    // "%57". The %n row passes the address of untouched, to show that nothing is stored through
    // it.
    run_table({
        {"%x %s", {T("a")}, "%x a"},
        {"%n%d",
         {HostArg{HostArg::Text, 0, 0, reinterpret_cast<const char*>(&untouched), 0}},
         "%n"},
        {"%1$s|%s", {T("a")}, "%1$s|a"},
        {"%lld|%ls|%lc|%d", {I(9)}, "%lld|%ls|%lc|9"},
        {"%*d|%-*s", {I(3)}, "%*d|%-*s"},
        {"%5%d", {I(7)}, "%57"},
        {"%-08.3", {I(1)}, "%-08.3"},
        {"50%", {I(1)}, "50%"},
        {"%l", {}, "%l"},
        {"%p %f %e %g %o %X %hd", {I(1)}, "%p %f %e %g %o %X %hd"},
    });
    EXPECT_EQ(untouched, 1234);
}

TEST(FormatText, TextsAreReadOnlyToTheirBoundOrTerminator) {
    // Exactly sized buffers without terminators: reading one byte too far is caught.
    std::unique_ptr<char[]> abc(new char[3]{'a', 'b', 'c'});
    // Three bounds over the same three bytes: the bound decides where reading ends, as there is no
    // terminator to stop it.
    HostArg unterminated{HostArg::Text, 0, 0, abc.get(), 3};
    HostArg shorter{HostArg::Text, 0, 0, abc.get(), 2};
    HostArg empty{HostArg::Text, 0, 0, abc.get(), 0};
    // Here the terminator comes before the end of the array, so c and d must not appear.
    const char early[] = {'a', 'b', '\0', 'c', 'd'};
    run_table({
        {"[%s][%s][%s]", {unterminated, shorter, empty}, "[abc][ab][]"},
        {"[%.9s][%.1s][%6s]", {unterminated, unterminated, unterminated}, "[abc][a][   abc]"},
        {"[%s]", {host_arg(early)}, "[ab]"},
    });
    // A precision limits the read of a text that has no bound of its own.
    HostArg unbounded{HostArg::Text, 0, 0, abc.get(), std::numeric_limits<std::size_t>::max()};
    // For a text, the precision of %.2d counts characters instead of digits, which gives "ab".
    EXPECT_EQ(format("[%.3s][%.2d]", {unbounded, unbounded}), "[abc][ab]");
}

TEST(FormatText, CharZeroEmitsAZeroByte) {
    // The length is given because the std::string constructor would otherwise stop at the zero
    // byte.
    EXPECT_EQ(format("a%cb%cc", {C('\0'), C('x')}), std::string("a\0bxc", 5));
    EXPECT_EQ(format("%s", {C('\0')}), std::string(1, '\0'));
    // A zero byte in the format is an ordinary character. The expected literal is split because
    // "\01" would be read as one octal escape.
    EXPECT_EQ(format_text(std::string_view("x\0%d", 4), std::vector{I(1)}.data(), 1),
              std::string("x\0"
                          "1",
                          3));
}

TEST(FormatText, HugeWidthsAndPrecisionsAreCapped) {
    const std::string long_text(5000, 'z');
    // The digits exceed every integer type, so the width has to be capped while it is parsed or
    // the number would overflow.
    EXPECT_EQ(format("%999999999999999999999999d", {I(1)}).size(), MAX_FORMAT_WIDTH);
    EXPECT_EQ(format("%.4000d", {I(1)}), std::string(MAX_FORMAT_WIDTH - 1, '0') + "1");
    EXPECT_EQ(format("%2000s", {T("a")}).size(), MAX_FORMAT_WIDTH);
    EXPECT_EQ(format("%.5000s", {T(long_text.c_str())}).size(), MAX_FORMAT_WIDTH);
    // The cap concerns widths and precisions only: without either, all 5000 characters come out.
    EXPECT_EQ(format("%s", {T(long_text.c_str())}), long_text);
}

TEST(FormatAppend, NeverGrowsPastItsBound) {
    struct Bounded {
        const char* before;
        // Bounds the whole string, including what was there before: "xy" with 5 leaves room for
        // three more characters.
        std::size_t max_size;
        std::vector<HostArg> args;
        std::string after;
        bool complete;
    };
    // With a bound of 1, "xy" is already too long: nothing is added, but nothing is cut off
    // either.
    const Bounded cases[] = {
        {"xy", 5, {T("abcdef")}, "xyabc", false}, {"xy", 8, {T("abcdef")}, "xyabcdef", true},
        {"xy", 1, {T("abcdef")}, "xy", false},    {"", 4, {C('\0')}, std::string(1, '\0'), true},
        {"", 3, {I(-12345)}, "-12", false},
    };
    for (const Bounded& c : cases) {
        std::string out = c.before;
        bool complete = format_append(out, c.max_size, "%s", c.args.data(), c.args.size());
        EXPECT_EQ(out, c.after);
        EXPECT_EQ(complete, c.complete) << c.after;
    }
    std::string out;
    // Padding counts against the bound as well: ten blanks fill it and the digit is lost.
    EXPECT_FALSE(format_append(out, 10, "%1000d", std::vector{I(1)}.data(), 1));
    EXPECT_EQ(out, std::string(10, ' '));
}

TEST(FormatInto, CutsToLeaveRoomForTheTerminator) {
    const std::vector<HostArg> args{T("abcdef")};
    char buffer[8];
    // The filler makes a write past the terminator visible: with size 4, byte 4 must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(format_into(buffer, 4, "%s", args.data(), args.size()), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("abc\0#", 5));
    EXPECT_EQ(format_into(buffer, 1, "%s", args.data(), args.size()), 0u);
    EXPECT_EQ(buffer[0], '\0');
    buffer[0] = '#';
    // With size 0 there is no room even for the terminator, so the buffer stays untouched.
    EXPECT_EQ(format_into(buffer, 0, "%s", args.data(), args.size()), 0u);
    EXPECT_EQ(buffer[0], '#');
    // The full text has 8 characters and 7 fit. The result is the count written, unlike snprintf,
    // which returns the full length.
    EXPECT_EQ(format_into(buffer, sizeof buffer, "<%s>", args.data(), args.size()), 7u);
    EXPECT_STREQ(buffer, "<abcdef");
}

}  // namespace

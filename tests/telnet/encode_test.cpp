/*
 * Checks how encode() prepares text for a telnet connection: line ends become CR LF, a lone CR is
 * followed by NUL outside binary mode, and the byte 0xFF is doubled. Short cases run from a table
 * through one parameterized test; a long text is checked separately.
 */
#include "telnet/encode.h"
#include "telnet_bytes.h"

#include <gtest/gtest.h>

namespace board::telnet {
namespace {

using test::bytes;

struct EncodeCase {
    std::string text;
    bool binary;
    std::string expected;
};

class Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, Text) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(encode(c.text, c.binary), c.expected);
}

// In "\r\r\n" the first CR has no LF behind it and gains a NUL, while the second already forms a
// pair and passes. Binary mode drops only the NUL rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encode,
    testing::Values(EncodeCase{"", false, ""}, EncodeCase{"a\nb\n", false, "a\r\nb\r\n"},
                    EncodeCase{"a\r\nb", false, "a\r\nb"}, EncodeCase{"\n\n", false, "\r\n\r\n"},
                    EncodeCase{"\r\r\n", false, bytes({'\r', 0, '\r', '\n'})},
                    EncodeCase{"a\rb\r", false, bytes({'a', '\r', 0, 'b', '\r', 0})},
                    EncodeCase{"a\rb\r", true, "a\rb\r"}, EncodeCase{"\n", true, "\r\n"},
                    EncodeCase{bytes({'x', 0xFF, 0xFF, 'y'}), false,
                               bytes({'x', 0xFF, 0xFF, 0xFF, 0xFF, 'y'})},
                    EncodeCase{bytes({0xFF, '\n'}), true, bytes({0xFF, 0xFF, '\r', '\n'})},
                    // Other CP437 and control bytes pass as they are.
                    EncodeCase{bytes({0x1B, '[', 'H', 0xB0, 0xFE, 0}), false,
                               bytes({0x1B, '[', 'H', 0xB0, 0xFE, 0})}));

TEST(Encode, LongOutputIsComplete) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // The space after \xFF ends the hex escape; a "c" directly behind it would be read as
        // another digit.
        const std::string line = "Line " + std::to_string(i) + " \xFF costs 10 credits";
        text += line + "\n";
        expected += "Line " + std::to_string(i) + " \xFF\xFF costs 10 credits\r\n";
    }
    EXPECT_EQ(encode(text, false), expected);
}

}  // namespace
}  // namespace board::telnet

// Every caller text of the shipped quendril.msg, filled with the widest values
// its arguments can take, fits an 80-column screen: no line of it (colour
// sequences take no room) is wider. The description names each argument; the
// table below gives the widest value of each name, from the fields the module
// passes: user-ids of 29 characters, the last winner's field of 30, prize
// texts of 40 (the Prize Editor's field), numbers at the most their types hold.
#include <gtest/gtest.h>

#include "messages/argument_check.h"
#include "messages/compiler.h"
#include "messages/file_io.h"
#include "messages/format_text.h"
#include "messages/source_parser.h"

#include <map>
#include <string>
#include <vector>

using namespace board::messages;

namespace {

constexpr std::size_t SCREEN_WIDTH = 80;

const std::string USER_ID(29, 'W');
const std::string LAST_WINNER(30, 'W');
const std::string PRIZE_TEXT(40, 'W');
const std::string INT32_MOST = "2147483647";
const std::string UNIT = "CREDITS";  // the longer of the units, in any case

const std::map<std::string, std::string> WIDEST = {
    {"caller number", INT32_MOST},  // logons since installation
    {"amount", INT32_MOST},         // an award, a quick pot or the amount won
    {"amount won", INT32_MOST},
    {"unit", UNIT},
    {"the unit", UNIT},
    {"user-id", USER_ID},
    {"winner's user-id", USER_ID},
    {"last winner", LAST_WINNER},
    {"jackpot", INT32_MOST},
    {"prize text", PRIZE_TEXT},
    {"prize text won", PRIZE_TEXT},
    {"price", "32767"},  // a 16-bit price
    {"days left until the draw", "255"},
};

// The argument names of a description: after its colon, parted by commas
// outside parentheses, without their parenthesised notes.
std::vector<std::string> argument_names(const std::string& description) {
    std::vector<std::string> names;
    const std::size_t colon = description.find(':');
    if (colon == std::string::npos) return names;
    std::string name;
    int depth = 0;
    auto add = [&] {
        const std::size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
        if (b != std::string::npos) names.push_back(name.substr(b, e - b + 1));
        name.clear();
    };
    for (char c : description.substr(colon + 1)) {
        if (c == '(') ++depth;
        if (depth == 0 && c == ',') add();
        if (depth == 0 && c != ',') name += c;
        if (c == ')') --depth;
    }
    add();
    return names;
}

// Columns of each line of `text`: CR and LF end lines, ESC [ ... sequences
// take none.
std::vector<std::size_t> line_widths(const std::string& text) {
    std::vector<std::size_t> widths{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            for (i += 2; i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e); ++i) {
            }
        } else if (c == '\n') {
            widths.push_back(0);
        } else if (c != '\r') {
            ++widths.back();
        }
    }
    return widths;
}

TEST(ShippedTexts, LineWidthsSkipColourAndPartAtLineEnds) {
    EXPECT_EQ(line_widths("\x1b[1;33mab\x1b[0m c\r\n\r\nxyz"), (std::vector<std::size_t>{4, 0, 3}));
    EXPECT_EQ(argument_names("Award: caller number, amount (credits, days), unit (X or Y)"),
              (std::vector<std::string>{"caller number", "amount", "unit"}));
}

TEST(ShippedTexts, EveryCallerTextFitsEightyColumnsWithItsWidestArguments) {
    const auto source = read_file(QUENDRIL_SOURCE_DIR "/install/quendril.msg", MAX_SOURCE_SIZE);
    ASSERT_TRUE(source) << source.error();
    const auto entries = parse_source(*source, "quendril.msg");
    ASSERT_TRUE(entries) << entries.error();
    int texts = 0;
    for (const SourceEntry& s : *entries) {
        const Entry& e = s.entry;
        if (e.type != EntryType::Text) continue;
        ++texts;
        SCOPED_TRACE(std::to_string(e.number) + " " + e.name);
        const auto kinds = described_arguments(e.description);
        ASSERT_TRUE(kinds) << "the description names no arguments: " << e.description;
        const std::vector<std::string> names =
            kinds->empty() ? std::vector<std::string>{} : argument_names(e.description);
        ASSERT_EQ(names.size(), kinds->size()) << e.description;
        std::vector<HostArg> args;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto widest = WIDEST.find(names[i]);
            ASSERT_NE(widest, WIDEST.end()) << "no widest value for \"" << names[i] << "\"";
            if ((*kinds)[i] == ArgumentKind::Number)
                args.push_back(host_arg(std::stoll(widest->second)));
            else
                args.push_back(host_arg(widest->second.c_str()));
        }
        const std::string shown = format_text(e.text, args.data(), args.size());
        const auto widths = line_widths(shown);
        for (std::size_t line = 0; line < widths.size(); ++line)
            EXPECT_LE(widths[line], SCREEN_WIDTH) << "line " << line + 1 << " of:\n" << shown;
    }
    EXPECT_GT(texts, 0);
}

}  // namespace

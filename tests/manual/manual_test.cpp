// What the manual pages are made of: every command's example is a command
// line the parser takes, and text reaches roff so that it prints as written.
#include "cli/command_table.h"
#include "manual/pages.h"
#include "manual/roff.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using board::cli::command_table;

// The words of an example as the shell hands them over, up to a redirection;
// an example with quotes would need a real shell's splitting.
std::vector<std::string> shell_words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) {
        if (w == "<" || w == ">" || w == "|") break;
        EXPECT_EQ(w.find_first_of("\"'\\"), std::string::npos) << line;
        words.push_back(w);
    }
    return words;
}

TEST(ManualExamples, EveryCommandHasOneAndTheParserTakesIt) {
    for (const board::cli::CommandSpec& c : command_table()) {
        SCOPED_TRACE(c.name());
        std::vector<std::string> args = shell_words(c.example);
        ASSERT_FALSE(args.empty());
        ASSERT_EQ(args[0], "quendril-board");
        args.erase(args.begin());
        std::string data_dir;
        ASSERT_TRUE(board::cli::take_data_dir(args, data_dir));
        std::size_t taken = 0;
        const board::cli::CommandSpec* found = board::cli::find_command(args, taken);
        ASSERT_EQ(found, &c) << "the example is of another command";
        auto parsed = board::cli::parse_options(
            c, std::vector<std::string>(args.begin() + static_cast<long>(taken), args.end()));
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_FALSE(parsed->help);
        // --help shows the same example.
        EXPECT_NE(board::cli::help_text(c).find("\nExample: " + std::string(c.example) + "\n"),
                  std::string::npos);
    }
}

TEST(Roff, TextPrintsAsWritten) {
    struct Case {
        const char* text;
        const char* roff;
    };
    const Case cases[] = {
        {"--data DIR", "\\-\\-data DIR"},
        {"C:\\board", "C:\\eboard"},
        {".hidden file", "\\&.hidden file"},
        {"'quoted' at the start", "\\&'quoted' at the start"},
        {"mid. line's 'quote'", "mid. line's 'quote'"},
        {"`records dump` streams", "\\fBrecords dump\\fR streams"},
        {"a lone ` stays", "a lone \\(ga stays"},
        {"caf\xc3\xa9 \xe2\x86\x92", "caf\\[u00E9] \\[u2192]"},
        {"  padded  ", "padded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board::manual::roff_line(c.text), c.roff) << c.text;
    EXPECT_EQ(board::manual::roff_argument("say \"hi\""), "\"say \\(dqhi\\(dq\"");
    EXPECT_EQ(board::manual::roff_text("one\n.two\n\nthree\n"), "one\n\\&.two\n.PP\nthree\n");
    EXPECT_EQ(board::manual::roff_verbatim(" a\n.b"), ".nf\n\\& a\n\\&.b\n.fi\n");
}

// No line of a page is a request it did not mean: each begins with text, an
// escape, or one of the macros the pages use.
TEST(Roff, PagesUseOnlyTheirOwnRequests) {
    const std::set<std::string> macros{".\\\"", ".TH", ".SH", ".SS", ".PP", ".TP", ".IP",
                                       ".RS",   ".RE", ".nf", ".fi", ".br", ".nh"};
    for (const std::string& page :
         {board::manual::command_page(), board::manual::settings_page()}) {
        std::istringstream in(page);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
            EXPECT_TRUE(macros.count(line.substr(0, line.find(' ')))) << line;
        }
    }
}

}  // namespace

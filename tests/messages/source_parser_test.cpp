/*
 * Runs parse_source over texts held in memory and checks the entries, the line numbers and the
 * byte spans it returns. The shared sample is compared as whole entries, for which entries_of
 * drops the spans. Short literals cover spans and sources without entries.
 */
#include "messages/source_parser.h"

#include <gtest/gtest.h>

#include "sample_file.h"

using namespace board::messages;

namespace {

std::vector<Entry> entries_of(const std::vector<SourceEntry>& result) {
    std::vector<Entry> out;
    for (const SourceEntry& e : result)
        out.push_back(e.entry);
    return out;
}

TEST(SourceParser, ReadsEveryTypeEscapeAndLineBreakRule) {
    for (const std::string& source : {sample_source(), with_crlf(sample_source())}) {
        auto result = parse_source(source, "sample.msg");
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(entries_of(*result), sample_entries());
    }
}

TEST(SourceParser, EntrySpansCoverWholeLinesOfTheSource) {
    std::string source = "# head\n  5 A {one\ntwo} T desc\r\n\n7 B {x} S";
    auto result = parse_source(source, "s.msg");
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result->size(), 2u);
    const SourceEntry& first = (*result)[0];
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(source.substr(first.begin, first.end - first.begin), "  5 A {one\ntwo} T desc\r\n");
    const SourceEntry& last = (*result)[1];
    EXPECT_EQ(last.line, 5);
    EXPECT_EQ(source.substr(last.begin, last.end - last.begin), "7 B {x} S");
}

TEST(SourceParser, EmptyAndCommentOnlySourcesHoldNoEntries) {
    for (std::string_view source : {"", "\n\n", "# only\n  \t\r\n# comments"}) {
        auto result = parse_source(source, "s.msg");
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_TRUE(result->empty());
    }
}

}  // namespace

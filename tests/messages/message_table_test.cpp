/*
 * Checks the typed lookups of MessageTable: each returns an entry's value only if the entry's type
 * suits the call, and otherwise gives an empty text or false and reports one line. The fixture
 * holds a table with entries of all the types used here and a sink that collects the reports, so a
 * test can demand either a certain line or silence. The last test sets no sink and looks at
 * standard error instead.
 */
#include "messages/message_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace board::messages;

namespace {

class Lookups : public ::testing::Test {
  protected:
    Lookups() {
        // The line is copied into a string because a view need not outlive the call. The sink
        // holds a pointer to the fixture, which owns both the table and the lines, and the lines
        // exist by the time this body runs.
        table.set_diagnostic_sink([this](std::string_view line) { lines.emplace_back(line); });
    }

    // The values " yes " and "No" show that a yes/no option is read without regard to case or
    // surrounding blanks.
    MessageTable table{"quendril.mcv",
                       {
                           {1, "ON", EntryType::YesNo, " yes ", ""},
                           {2, "OFF", EntryType::YesNo, "No", ""},
                           {3, "SYSKEY", EntryType::Key, "SYSOP", ""},
                           {4, "TITLE", EntryType::Short, "Lumbola", ""},
                           {5, "COST", EntryType::Number, "25", ""},
                           {6, "HELLO", EntryType::Text, "Hello %s", ""},
                           {7, "ENTRY", EntryType::Form, "Name: ___", ""},
                       }};
    std::vector<std::string> lines;
};

TEST_F(Lookups, EachLookupTakesItsTypesAndRefusesOthersWithOneDiagnostic) {
    using Lookup = std::function<std::string(const MessageTable&, int)>;
    const Lookup text = [](const MessageTable& t, int n) { return t.text(n); };
    const Lookup key = [](const MessageTable& t, int n) { return t.key(n); };
    const Lookup option = [](const MessageTable& t, int n) { return t.option(n); };
    const Lookup form = [](const MessageTable& t, int n) { return t.form(n); };
    // A bool becomes "1" or "0" here, so that all five lookups share one signature and fit one
    // table.
    const Lookup yes_no = [](const MessageTable& t, int n) { return std::to_string(t.yes_no(n)); };
    struct Case {
        const char* call;
        // Refers to one of the named functions above, which outlive the cases.
        const Lookup& lookup;
        int number;
        const char* result;
        const char* diagnostic;  // nullptr: none
    };
    // Numbers that can't exist, such as 0, -1, 1000 and INT_MIN, are reported just like an unused
    // one such as 41. They must not be used as an index.
    const Case cases[] = {
        {"text T", text, 6, "Hello %s", nullptr},
        {"text S", text, 4, "Lumbola", nullptr},
        {"text N", text, 5, "25", nullptr},
        {"text B", text, 1, "", "quendril.mcv: message 1 is of type B, wanted a text (T, S or N)"},
        {"text K", text, 3, "", "quendril.mcv: message 3 is of type K, wanted a text (T, S or N)"},
        {"text F", text, 7, "", "quendril.mcv: message 7 is of type F, wanted a text (T, S or N)"},
        {"text missing", text, 41, "", "quendril.mcv: message 41 missing"},
        {"yes_no YES", yes_no, 1, "1", nullptr},
        {"yes_no NO", yes_no, 2, "0", nullptr},
        {"yes_no T", yes_no, 6, "0",
         "quendril.mcv: message 6 is of type T, wanted a yes/no option (B)"},
        {"yes_no missing", yes_no, 999, "0", "quendril.mcv: message 999 missing"},
        {"key K", key, 3, "SYSOP", nullptr},
        {"key S", key, 4, "", "quendril.mcv: message 4 is of type S, wanted a key option (K)"},
        {"option K", option, 3, "SYSOP", nullptr},
        {"option S", option, 4, "Lumbola", nullptr},
        {"option N", option, 5, "25", nullptr},
        {"option B", option, 1, "",
         "quendril.mcv: message 1 is of type B, wanted an option (K, S or N)"},
        {"form F", form, 7, "Name: ___", nullptr},
        {"form T", form, 6, "", "quendril.mcv: message 6 is of type T, wanted a form template (F)"},
        {"number 0", text, 0, "", "quendril.mcv: message 0 missing"},
        {"number -1", key, -1, "", "quendril.mcv: message -1 missing"},
        {"number 1000", yes_no, 1000, "0", "quendril.mcv: message 1000 missing"},
        {"number INT_MIN", form, INT_MIN, "", "quendril.mcv: message -2147483648 missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Drops the reports of the case before, so the checks below see only this call's.
        lines.clear();
        EXPECT_EQ(c.lookup(table, c.number), c.result);
        if (c.diagnostic) {
            // Comparing the whole list demands exactly one report, not merely one that matches.
            EXPECT_EQ(lines, std::vector<std::string>{c.diagnostic});
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
}

TEST_F(Lookups, EntryIsAQuietQuery) {
    // entry() answers an absent number with a null pointer and no report, so callers can use it to
    // ask whether an entry exists.
    ASSERT_NE(table.entry(3), nullptr);
    EXPECT_EQ(table.entry(3)->name, "SYSKEY");
    EXPECT_EQ(table.entry(8), nullptr);
    // The largest int must not overflow in the range check.
    EXPECT_EQ(table.entry(INT_MAX), nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST(MessageTableDiagnostics, GoToStandardErrorAsOneLine) {
    // Without a sink, reports take the default way to standard error.
    MessageTable table("quendril.mcv", {{1, "A", EntryType::Text, "x", ""}});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(table.text(41), "");
    // The program name in front and the line break at the end belong to this output: a sink gets
    // the line without them.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "quendril-board: quendril.mcv: message 41 missing\n");
}

}  // namespace

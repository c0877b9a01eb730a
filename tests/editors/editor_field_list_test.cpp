// The field lists the editors write from their rows: the very text the form
// engine has always been given for forms 42 and 43, and a list it accepts
// with every field in the order the answers are read back.
#include "editors/editor_field_list.h"
#include "editors/editor_form.h"
#include "editors/editors.h"
#include "forms/field_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ListCase {
    const char* name;
    // A function and not a reference, so the form is fetched when a test runs and not while the
    // static table is built.
    const EditorForm& (*form)();
    const char* text;
};

// Adjacent literals join into one string without separators; the closing parenthesis of one field
// is directly followed by the name of the next. Where a literal is broken has no meaning, but a
// blank added at a break would change the expected text.
const ListCase LISTS[] = {
    {"Prize", prize_editor,
     "DBTYPE(ALT=CREDITS ALT=DAYS ALT=SPECIAL MULTICHOICE)DBSTJP(MIN=0 MAX=1000000000)"
     "DBJP(MIN=0 MAX=1000000000)DBRESET(MIN=0 MAX=255)DBDAY(MIN=0 MAX=255)"
     "DBCHARGE(ALT=NO ALT=YES MULTICHOICE)DBDAYCRED(ALT=CREDITS ALT=DAYS MULTICHOICE)"
     "DBCOST(MIN=0 MAX=32000)DBINC(MIN=0 MAX=32000)DBMULTI(ALT=NO ALT=YES MULTICHOICE)"
     "DBWIN(MIN=3)DBAWON(MIN=0 MAX=2000000000)DBINFO(ALT=NO ALT=YES MULTICHOICE)DBWON1(MIN=3)"
     "DBWON(MIN=3)DCQC(ALT=NO ALT=YES MULTICHOICE)DCUSERS(MIN=0 MAX=255)"
     "DCCOUNT(ALT=NO ALT=YES MULTICHOICE)DCADD(MIN=0 MAX=32000)DCCLOW(MIN=0 MAX=32000)"
     "DCCHI(MIN=0 MAX=32000)DCDLOW(MIN=0 MAX=32000)DCDHI(MIN=0 MAX=32000)"
     "DCTIME(MIN=2 MAX=32000)DCRTIME(MIN=2 MAX=32000)DCADVERT(MIN=2 MAX=32000)"
     "DONE(ALT=SAVE ALT=QUIT MULTICHOICE)"},
    {"Caller", caller_editor,
     "DDAC1(MIN=-1 MAX=2000000000)DDRC1(MIN=0 MAX=2000000000)DDRE1(MIN=0 MAX=2000000000)"
     "DDAW1(ALT=CREDITS ALT=DAYS MULTICHOICE)DDKE1(MIN=1)DDAA1(MIN=0 MAX=2000000000)"
     "DDAC2(MIN=-1 MAX=2000000000)DDRC2(MIN=0 MAX=2000000000)DDRE2(MIN=0 MAX=2000000000)"
     "DDAW2(ALT=CREDITS ALT=DAYS MULTICHOICE)DDKE2(MIN=1)DDAA2(MIN=0 MAX=2000000000)"
     "DDEXEMPT(MIN=1)DONE(ALT=SAVE ALT=QUIT MULTICHOICE)"},
};

class FieldList : public ::testing::TestWithParam<ListCase> {};

TEST_P(FieldList, IsTheTextTheFormHasAlwaysBeenGiven) {
    char out[FIELD_LIST_SIZE];
    // An assertion that stops the test, since the text is worth comparing only if it was written
    // whole.
    ASSERT_TRUE(write_field_list(GetParam().form(), out, sizeof out));
    EXPECT_EQ(std::string(out), GetParam().text);
}

TEST_P(FieldList, ParsesWithEveryRowAtItsIndexAndDoneLast) {
    const EditorForm& form = GetParam().form();
    char out[FIELD_LIST_SIZE];
    ASSERT_TRUE(write_field_list(form, out, sizeof out));
    const auto list = board::forms::parse_field_list(out);
    ASSERT_TRUE(list.ok()) << list.error();
    // DONE is not a row of the form; the writer appends it. The Caller text, for instance, names
    // 14 fields, so its form must have 13 rows.
    ASSERT_EQ(list->size(), form.rows.size() + 1);
    for (std::size_t i = 0; i < form.rows.size(); ++i)
        EXPECT_EQ((*list)[i].name, form.rows[i].field.name) << i;
    EXPECT_EQ(list->back().name, "DONE");
}

TEST_P(FieldList, ThatDoesNotFitLeavesNothingHalfWritten) {
    // The terminating zero counts towards the size, hence the extra 1.
    const std::size_t whole = std::string(GetParam().text).size() + 1;
    // Room for the zero alone, for about half the text, and for one byte too few: the last would
    // hold the text but not its terminator.
    for (std::size_t size : {std::size_t{1}, whole / 2, whole - 1}) {
        // Filled with 'x', so the zero expected at the start must have been put there by the call,
        // which leaves an empty string for a reader who ignores the result.
        std::string out(size, 'x');
        EXPECT_FALSE(write_field_list(GetParam().form(), out.data(), size)) << size;
        EXPECT_EQ(out[0], '\0') << size;
    }
    // The exact size has to be enough, which pins the limit from the other side.
    std::string out(whole, 'x');
    EXPECT_TRUE(write_field_list(GetParam().form(), out.data(), whole));
}

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Editors, FieldList, ::testing::ValuesIn(LISTS),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

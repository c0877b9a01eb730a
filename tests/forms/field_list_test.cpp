// The field-list language: the module's two field lists word for word, and
// the faults a field list can have.
#include "forms/field_list.h"
#include "forms/number.h"

#include <gtest/gtest.h>

#include <climits>

using board::forms::FieldKind;
using board::forms::parse_field_list;

namespace {

// The compiler joins these pieces into one string. The blank at the end of a piece such as
// "DBJP(MIN=0 " is therefore part of the list: without it MIN=0 and MAX would run together. The
// tests below pick fields by position, so the order matters as well.
const char* const PRIZE_FIELDS =
    "DBTYPE(ALT=CREDITS ALT=DAYS ALT=SPECIAL MULTICHOICE)DBSTJP(MIN=0 MAX=1000000000)DBJP(MIN=0 "
    "MAX=1000000000)DBRESET(MIN=0 MAX=255)DBDAY(MIN=0 MAX=255)DBCHARGE(ALT=NO ALT=YES "
    "MULTICHOICE)DBDAYCRED(ALT=CREDITS ALT=DAYS MULTICHOICE)DBCOST(MIN=0 MAX=32000)DBINC(MIN=0 "
    "MAX=32000)DBMULTI(ALT=NO ALT=YES MULTICHOICE)DBWIN(MIN=3)DBAWON(MIN=0 "
    "MAX=2000000000)DBINFO(ALT=NO ALT=YES MULTICHOICE)DBWON1(MIN=3)DBWON(MIN=3)DCQC(ALT=NO "
    "ALT=YES MULTICHOICE)DCUSERS(MIN=0 MAX=255)DCCOUNT(ALT=NO ALT=YES MULTICHOICE)DCADD(MIN=0 "
    "MAX=32000)DCCLOW(MIN=0 MAX=32000)DCCHI(MIN=0 MAX=32000)DCDLOW(MIN=0 MAX=32000)DCDHI(MIN=0 "
    "MAX=32000)DCTIME(MIN=2 MAX=32000)DCRTIME(MIN=2 MAX=32000)DCADVERT(MIN=2 "
    "MAX=32000)DONE(ALT=SAVE ALT=QUIT MULTICHOICE)";

// Six fields ending in 1, the same six ending in 2, then DDEXEMPT and DONE make the 14 entries
// expected below.
const char* const CALLER_FIELDS =
    "DDAC1(MIN=-1 MAX=2000000000)DDRC1(MIN=0 MAX=2000000000)DDRE1(MIN=0 "
    "MAX=2000000000)DDAW1(ALT=CREDITS ALT=DAYS MULTICHOICE)DDKE1(MIN=1)DDAA1(MIN=0 "
    "MAX=2000000000)DDAC2(MIN=-1 MAX=2000000000)DDRC2(MIN=0 MAX=2000000000)DDRE2(MIN=0 "
    "MAX=2000000000)DDAW2(ALT=CREDITS ALT=DAYS MULTICHOICE)DDKE2(MIN=1)DDAA2(MIN=0 "
    "MAX=2000000000)DDEXEMPT(MIN=1)DONE(ALT=SAVE ALT=QUIT MULTICHOICE)";

}  // namespace

TEST(FieldList, ThePrizeEditorsFieldListParses) {
    auto list = parse_field_list(PRIZE_FIELDS);
    ASSERT_TRUE(list.ok()) << list.error();
    // ASSERT rather than EXPECT, since the lines below index up to 26 and would read past a
    // shorter list.
    ASSERT_EQ(list->size(), 27u);
    const auto& type = (*list)[0];
    EXPECT_EQ(type.name, "DBTYPE");
    // The list never states a kind; it follows from the attributes. ALT makes a Choice, MIN with
    // MAX makes DBCOST a Number, and MIN without MAX makes DBWIN a Text.
    EXPECT_EQ(type.kind, FieldKind::Choice);
    EXPECT_EQ(type.choices, (std::vector<std::string>{"CREDITS", "DAYS", "SPECIAL"}));
    EXPECT_TRUE(type.multichoice);
    EXPECT_EQ((*list)[7].name, "DBCOST");
    EXPECT_EQ((*list)[7].kind, FieldKind::Number);
    EXPECT_EQ((*list)[7].min, 0);
    EXPECT_EQ((*list)[7].max, 32000);
    EXPECT_EQ((*list)[10].name, "DBWIN");
    EXPECT_EQ((*list)[10].kind, FieldKind::Text);
    EXPECT_EQ((*list)[10].min, 3);
    EXPECT_EQ((*list)[23].min, 2);  // DCTIME
    EXPECT_EQ((*list)[26].name, "DONE");
    EXPECT_EQ((*list)[26].choices, (std::vector<std::string>{"SAVE", "QUIT"}));
}

TEST(FieldList, TheCallerEditorsFieldListParses) {
    auto list = parse_field_list(CALLER_FIELDS);
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 14u);
    // A limit may carry a sign.
    EXPECT_EQ((*list)[0].min, -1);
    EXPECT_EQ((*list)[0].max, 2000000000);
    EXPECT_EQ((*list)[4].name, "DDKE1");
    EXPECT_EQ((*list)[4].kind, FieldKind::Text);
    EXPECT_EQ((*list)[4].min, 1);
    EXPECT_EQ((*list)[12].name, "DDEXEMPT");
    // Positions count from 0: the six fields ending in 1 take 0 to 5, then DDAC2, DDRC2 and DDRE2
    // take 6 to 8, which leaves 9 for DDAW2.
    EXPECT_EQ(board::forms::field_index(*list, "DDAW2"), 9);
}

TEST(FieldList, BlanksBetweenEntriesAndAMaxAloneAreAccepted) {
    // Blanks stand before a name, inside the parentheses and, as a newline, between two entries.
    auto list = parse_field_list(" A(MAX=9)\n B( MIN=2 ) C()");
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].kind, FieldKind::Number);
    // MAX alone is enough for a Number, and its missing lower limit becomes LONG_MIN, so negative
    // values stay allowed. C, with no attributes at all, gets 0 instead.
    EXPECT_EQ((*list)[0].min, LONG_MIN);
    EXPECT_EQ((*list)[1].kind, FieldKind::Text);
    EXPECT_EQ((*list)[2].min, 0);
}

struct BadList {
    const char* list;
    const char* error;  // part of the message
};

class FieldListFault : public ::testing::TestWithParam<BadList> {};

// The message has to contain the expected fragment somewhere, so its other wording can change
// without breaking the test.
TEST_P(FieldListFault, IsRefusedNamingTheField) {
    auto list = parse_field_list(GetParam().list);
    EXPECT_FALSE(list.ok());
    EXPECT_NE(list.error().find(GetParam().error), std::string::npos) << list.error();
}

// Each list holds one fault. The bad MIN sits in the second field, to show that the message names
// the field at fault and not simply the first. The two A entries differ in their attributes, so
// the name alone makes a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Faults, FieldListFault,
    ::testing::Values(BadList{"", "no fields"}, BadList{"A(MIN=1)B(MIN=x)", "field B"},
                      BadList{"A(MIN=1)A(MIN=2)", "A appears twice"},
                      BadList{"A(COLOUR=RED)", "unknown attribute"},
                      BadList{"A(ALT=X MIN=1)", "choice field takes no MIN"},
                      BadList{"A(MULTICHOICE)", "without ALT"},
                      BadList{"A(MIN=5 MAX=1)", "MIN is above MAX"}, BadList{"A(ALT=)", "empty"},
                      BadList{"a(MIN=1)", "not a field name"}, BadList{"A MIN=1)", "( must follow"},
                      BadList{"A(MIN=1", "no )"}));

// One text goes through both readers: parse_number takes the whole text or refuses it, while
// scan_number reads the number at the start and ignores what follows.
struct NumberCase {
    const char* text;
    bool whole;  // parse_number accepts it
    long value;  // of parse_number, or what scan_number reads
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, AreAnOptionalSignAndDecimalDigits) {
    const NumberCase& c = GetParam();
    auto whole = board::forms::parse_number(c.text);
    EXPECT_EQ(whole.has_value(), c.whole);
    // Checked for refused texts too: "12abc" has no value for parse_number but still scans as 12.
    EXPECT_EQ(board::forms::scan_number(c.text).value, c.value);
    if (whole) {
        EXPECT_EQ(*whole, c.value);
    }
}

// Blanks around a number are accepted, a blank inside ends it: "1 2" scans as 1. Without a digit
// at the start the scan gives 0, and "0x10" gives 0 because the x ends the number. Values too
// large for a long are refused by parse_number and clamped by scan_number; the negative one stops
// at -LONG_MAX, one above LONG_MIN.
INSTANTIATE_TEST_SUITE_P(Syntax, Numbers,
                         ::testing::Values(NumberCase{"42", true, 42},
                                           NumberCase{"  -17 ", true, -17},
                                           NumberCase{"+5", true, 5}, NumberCase{"-0", true, 0},
                                           NumberCase{"12abc", false, 12},
                                           NumberCase{"1 2", false, 1}, NumberCase{"", false, 0},
                                           NumberCase{"-", false, 0}, NumberCase{"x1", false, 0},
                                           NumberCase{"0x10", false, 0},
                                           NumberCase{"99999999999999999999", false, LONG_MAX},
                                           NumberCase{"-99999999999999999999", false, -LONG_MAX}));

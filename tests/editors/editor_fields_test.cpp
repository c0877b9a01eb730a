// How an editor shows a settings field as an answer and stores an answer
// back, and the answer block it opens with.
#include "editor_fixture.h"
#include "editors/editor_fields.h"
#include "forms/number.h"

#include <gtest/gtest.h>

using editor_tests::SysopAtMenu;

namespace {

// One answer typed into one field of the default settings. `holds` judges the record after the
// store, and `name` ends up in the test's name through the generator at the end of the suite.
struct StoreCase {
    const char* name;
    EditorField field;
    const char* answer;
    std::function<bool(const SettingsRecord&)> holds;
};

// The host is a member so that it exists before the body asks for the default settings and lasts
// until the body has finished.
class StoreAnswer : public ::testing::TestWithParam<StoreCase> {
    testing_support::StandaloneHost host_;
};

// Each case is judged twice: `holds` looks at the field itself, then a byte by byte comparison
// with the untouched copy catches a store that is too wide or lands at the wrong offset.
TEST_P(StoreAnswer, KeepsTheFieldsWidth) {
    SettingsRecord r = default_settings();
    // The copy must be taken before the store, or the byte loop would compare the record with
    // itself.
    const SettingsRecord before = r;
    store_answer(r, GetParam().field, GetParam().answer);
    EXPECT_TRUE(GetParam().holds(r));
    // Nothing outside the field changed.
    const auto* a = reinterpret_cast<const uint8_t*>(&r);
    const auto* b = reinterpret_cast<const uint8_t*>(&before);
    for (std::size_t i = 0; i < sizeof r; ++i) {
        // The field covers the half-open range from offset to offset + width: a field of width 2
        // at offset 10 owns bytes 10 and 11, and byte 12 must already be unchanged.
        const bool inside = i >= GetParam().field.offset &&
                            i < std::size_t{GetParam().field.offset} + GetParam().field.width;
        if (!inside) {
            // ASSERT rather than EXPECT ends the test at the first stray byte, so an overrun
            // reports where it starts instead of one failure for each byte.
            ASSERT_EQ(a[i], b[i]) << "byte " << i;
        }
    }
}

// Numbers keep the low bits that fit the field: 300 - 256 = 44 in a byte, 40000 - 65536 = -25536
// in a short, and 4294967297 is 2^32 + 1, so a long keeps 1. Reading skips the leading blank of "
// 12x" and stops at the x. Choice words match in either case, and SPECIAL, which is no word of a
// credits-or-days field, stores 0 there. MAYBE fits no word of a yes/no field, so the default 1
// stays.
INSTANTIATE_TEST_SUITE_P(
    Rules, StoreAnswer,
    ::testing::Values(StoreCase{"ByteLowBits", EDITOR_FIELD(DBRESET, Byte), "300",
                                [](auto& r) { return r.DBRESET == 44; }},
                      StoreCase{"ByteMinusOne", EDITOR_FIELD(DCUSERS, Byte), "-1",
                                [](auto& r) { return r.DCUSERS == 255; }},
                      StoreCase{"ShortLowBits", EDITOR_FIELD(DBCOST, Short), "40000",
                                [](auto& r) { return r.DBCOST == -25536; }},
                      StoreCase{"ShortNegative", EDITOR_FIELD(DCADD, Short), "-5",
                                [](auto& r) { return r.DCADD == -5; }},
                      StoreCase{"LongLowBits", EDITOR_FIELD(DBJP, Long), "4294967297",
                                [](auto& r) { return r.DBJP == 1; }},
                      StoreCase{"LongNegative", EDITOR_FIELD(DDAC1, Long), "-2",
                                [](auto& r) { return r.DDAC1 == -2; }},
                      StoreCase{"NumberStopsAtALetter", EDITOR_FIELD(DDAA1, Long), " 12x",
                                [](auto& r) { return r.DDAA1 == 12; }},
                      StoreCase{"TextCut", EDITOR_FIELD(DBWIN, Text),
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                                [](auto& r) {
                                    // The explicit length 30 brings the last byte into the
                                    // comparison: 26 letters and 3 digits make 29 characters, and
                                    // the 30th byte must be the terminator.
                                    return std::string(r.DBWIN, 30) ==
                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ012" + std::string(1, '\0');
                                }},
                      StoreCase{"TextShort", EDITOR_FIELD(DDKE1, Text), "VIP",
                                [](auto& r) {
                                    // Compares the whole 20 bytes, 3 letters and 17 zeros. A
                                    // comparison that stopped at the terminator would miss remains
                                    // of an earlier text behind it.
                                    return std::string(r.DDKE1, 20) ==
                                           "VIP" + std::string(17, '\0');
                                }},
                      StoreCase{"DaysIsOne", EDITOR_FIELD(DDAW1, CreditsOrDays), "days",
                                [](auto& r) { return r.DDAW1 == 1; }},
                      StoreCase{"CreditsIsZero", EDITOR_FIELD(DDAW2, CreditsOrDays), "CREDITS",
                                [](auto& r) { return r.DDAW2 == 0; }},
                      StoreCase{"SpecialIsNoCreditsOrDays", EDITOR_FIELD(DBDAYCRED, CreditsOrDays),
                                "SPECIAL", [](auto& r) { return r.DBDAYCRED == 0; }},
                      StoreCase{"PrizeKindSpecial", EDITOR_FIELD(DBTYPE, PrizeKind), "Special",
                                [](auto& r) { return r.DBTYPE == 2; }},
                      StoreCase{"YesIsOne", EDITOR_FIELD(DBMULTI, YesNo), "YES",
                                [](auto& r) { return r.DBMULTI == 1; }},
                      StoreCase{"NoWordNoChange", EDITOR_FIELD(DBCHARGE, YesNo), "MAYBE",
                                [](auto& r) { return r.DBCHARGE == 1; }}),
    [](const auto& p) { return std::string(p.param.name); });

// The way back: `set` puts a raw value into the record, including values that no answer could have
// stored, and `shown` is the exact text expected for it.
struct ShowCase {
    EditorField field;
    std::function<void(SettingsRecord&)> set;
    const char* shown;
};

class FieldAnswer : public ::testing::TestWithParam<ShowCase> {
    testing_support::StandaloneHost host_;
};

TEST_P(FieldAnswer, IsWhatTheFormShows) {
    SettingsRecord r = default_settings();
    GetParam().set(r);
    // field_answer writes into the caller's buffer, so the buffer must have the size the editor's
    // header sets. The comparison below also relies on the result being terminated.
    char out[FIELD_ANSWER_SIZE];
    field_answer(r, GetParam().field, out);
    EXPECT_STREQ(out, GetParam().shown);
}

// The byte 200 must read as unsigned, not as -56, while short and long keep their sign. The last
// case fills the whole name field and leaves no terminator, so the 30 letters come out right only
// if reading stops at the field's width.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldAnswer,
    ::testing::Values(
        ShowCase{EDITOR_FIELD(DBRESET, Byte), [](auto& r) { r.DBRESET = 200; }, "200"},
        ShowCase{EDITOR_FIELD(DBCOST, Short), [](auto& r) { r.DBCOST = -3; }, "-3"},
        ShowCase{EDITOR_FIELD(DDAC1, Long), [](auto& r) { r.DDAC1 = -1; }, "-1"},
        // Past SPECIAL the save keeps the prize's text, as for SPECIAL.
        ShowCase{EDITOR_FIELD(DBTYPE, PrizeKind), [](auto& r) { r.DBTYPE = 9; }, "SPECIAL"},
        ShowCase{EDITOR_FIELD(DDAW1, CreditsOrDays), [](auto& r) { r.DDAW1 = 0; }, "CREDITS"},
        // Any value but 0 pays and charges days, so it shows as DAYS.
        ShowCase{EDITOR_FIELD(DDAW1, CreditsOrDays), [](auto& r) { r.DDAW1 = 2; }, "DAYS"},
        ShowCase{EDITOR_FIELD(DBDAYCRED, CreditsOrDays), [](auto& r) { r.DBDAYCRED = 5; }, "DAYS"},
        ShowCase{EDITOR_FIELD(DBINFO, Untold), [](auto& r) { r.DBINFO = 1; }, "YES"},
        // Any value but 0 tells the winner at logon; elsewhere only 1 is YES.
        ShowCase{EDITOR_FIELD(DBINFO, Untold), [](auto& r) { r.DBINFO = 2; }, "YES"},
        ShowCase{EDITOR_FIELD(DBMULTI, YesNo), [](auto& r) { r.DBMULTI = 2; }, "NO"},
        ShowCase{EDITOR_FIELD(DBWIN, Text),
                 [](auto& r) { std::memset(r.DBWIN, 'W', sizeof r.DBWIN); },
                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}));

}  // namespace

// `set` prepares the value the form was opened with, `answer` is the text that comes back, and
// `same` tells whether the two count as equal.
struct SameCase {
    EditorField field;
    std::function<void(SettingsRecord&)> set;
    const char* answer;
    bool same;
};

class SameValue : public ::testing::TestWithParam<SameCase> {
    testing_support::StandaloneHost host_;
};

// An answer counts as a change only when its value differs from the one shown.
TEST_P(SameValue, ComparesValuesNotTexts) {
    SettingsRecord r = default_settings();
    GetParam().set(r);
    // The shown value is worked out from the record passed in, so the record must still hold what
    // it held when the form was filled.
    EXPECT_EQ(means_what_was_shown(r, GetParam().field, GetParam().answer), GetParam().same)
        << GetParam().answer;
}

// Numbers are compared before they are cut to the field's width. Storing 300 into a byte would
// give 44, yet over a stored 44 it is a change, and so is 4294967297 over a stored 1. Leading
// zeros and a plus sign make no difference. MAYBE counts as the same because storing it would
// leave a yes/no field alone anyway.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SameValue,
    ::testing::Values(
        SameCase{EDITOR_FIELD(DBJP, Long), [](auto& r) { r.DBJP = 10000; }, "10000", true},
        SameCase{EDITOR_FIELD(DBJP, Long), [](auto& r) { r.DBJP = 10000; }, "010000", true},
        SameCase{EDITOR_FIELD(DBJP, Long), [](auto& r) { r.DBJP = 10000; }, "+10000", true},
        SameCase{EDITOR_FIELD(DBJP, Long), [](auto& r) { r.DBJP = 10000; }, "10001", false},
        SameCase{EDITOR_FIELD(DBJP, Long), [](auto& r) { r.DBJP = 10000; }, "-10000", false},
        SameCase{EDITOR_FIELD(DBJP, Long), [](auto& r) { r.DBJP = 1; }, "4294967297", false},
        SameCase{EDITOR_FIELD(DBCOST, Short), [](auto& r) { r.DBCOST = -3; }, "-003", true},
        SameCase{EDITOR_FIELD(DBRESET, Byte), [](auto& r) { r.DBRESET = 200; }, "0200", true},
        SameCase{EDITOR_FIELD(DBRESET, Byte), [](auto& r) { r.DBRESET = 44; }, "300", false},
        // A choice by its index: a stored value outside the table shows as a
        // word, and keeping that word keeps the value.
        SameCase{EDITOR_FIELD(DBTYPE, PrizeKind), [](auto& r) { r.DBTYPE = 9; }, "SPECIAL", true},
        SameCase{EDITOR_FIELD(DBTYPE, PrizeKind), [](auto& r) { r.DBTYPE = 9; }, "CREDITS", false},
        SameCase{EDITOR_FIELD(DBTYPE, PrizeKind), [](auto& r) { r.DBTYPE = 1; }, "days", true},
        SameCase{EDITOR_FIELD(DBTYPE, PrizeKind), [](auto& r) { r.DBTYPE = 1; }, "SPECIAL", false},
        SameCase{EDITOR_FIELD(DBDAYCRED, CreditsOrDays), [](auto& r) { r.DBDAYCRED = 5; }, "DAYS",
                 true},
        SameCase{EDITOR_FIELD(DBDAYCRED, CreditsOrDays), [](auto& r) { r.DBDAYCRED = 5; },
                 "CREDITS", false},
        SameCase{EDITOR_FIELD(DBMULTI, YesNo), [](auto& r) { r.DBMULTI = 0; }, "MAYBE", true},
        // Texts as texts: case counts.
        SameCase{EDITOR_FIELD(DBWIN, Text), [](auto& r) { set_field_text(r.DBWIN, "Bob"); }, "Bob",
                 true},
        SameCase{EDITOR_FIELD(DBWIN, Text), [](auto& r) { set_field_text(r.DBWIN, "Bob"); }, "BOB",
                 false}));

TEST(EditorFields, ThePrizeEditorOpensWithEveryFieldInItsFormat) {
    SysopAtMenu s;
    // The settings must change before the editor is opened, because opening is what fills the
    // answer block.
    testing_support::change_settings(s.t, [](SettingsRecord& r) {
        r.DBDAY = 200;
        r.DBTYPE = 7;  // past SPECIAL: a special prize
        // Leaves the name without a terminator: its entry must still end after 30 letters and not
        // run on into the bytes of the next field.
        std::memset(r.DBWIN, 'W', sizeof r.DBWIN);
    });
    s.open("2");
    const auto& line = s.t.board().channels().at(0);
    // The block lies inside the line's own memory: the start of its areas, plus where module 0's
    // area begins, plus the place of `answers` within that area.
    const char* area = reinterpret_cast<const char*>(line.areas.data()) +
                       s.t.board().modules()[0].area_offset + offsetof(ChannelArea, answers);
    // The order matters as much as the texts. It is the order of the form's fields, so the 26
    // entries here are fields 0 to 25, the indexes the editor tests type into, and DONE follows as
    // field 26.
    const std::string expected[] = {"DBTYPE=SPECIAL",
                                    "DBSTJP=10000",
                                    "DBJP=10000",
                                    "DBRESET=7",
                                    "DBDAY=200",
                                    "DBCHARGE=YES",
                                    "DBDAYCRED=CREDITS",
                                    "DBCOST=500",
                                    "DBINC=50",
                                    "DBMULTI=NO",
                                    "DBWIN=" + std::string(30, 'W'),
                                    "DBAWON=0",
                                    "DBINFO=NO",
                                    "DBWON1=Nothing Yet",
                                    "DBWON=Nothing Yet",
                                    "DCQC=YES",
                                    "DCUSERS=2",
                                    "DCCOUNT=YES",
                                    "DCADD=10",
                                    "DCCLOW=100",
                                    "DCCHI=3600",
                                    "DCDLOW=1",
                                    "DCDHI=7",
                                    "DCTIME=1800",
                                    "DCRTIME=900",
                                    "DCADVERT=900"};
    std::size_t at = 0;
    for (const std::string& entry : expected) {
        EXPECT_EQ(std::string(area + at), entry);
        // Steps over the entry and its zero: "DBTYPE=SPECIAL" has 14 characters, so the next entry
        // starts at 15. The step uses the expected length, so an entry of another length also
        // upsets those after it.
        at += entry.size() + 1;
    }
    EXPECT_EQ(area[at], '\0');  // the empty text that ends the block
}

TEST(EditorFields, TheCallerEditorOpensWithEveryFieldInItsFormat) {
    SysopAtMenu s;
    s.open("3");
    const auto& line = s.t.board().channels().at(0);
    const char* area = reinterpret_cast<const char*>(line.areas.data()) +
                       s.t.board().modules()[0].area_offset + offsetof(ChannelArea, answers);
    // The block is written out as it lies in memory. An octal escape takes up to three octal
    // digits, so \0 is safe to write here because a D follows it; an entry beginning with a digit
    // from 0 to 7 would be swallowed in part.
    const char expected[] =
        "DDAC1=-1\0DDRC1=100\0DDRE1=1000\0DDAW1=CREDITS\0DDKE1=USER\0"
        "DDAA1=3600\0DDAC2=-1\0DDRC2=100\0DDRE2=10000\0DDAW2=CREDITS\0"
        "DDKE2=USER\0DDAA2=36000\0DDEXEMPT=SYSOP\0";  // and the array's own zero
    // Both strings get an explicit length, since a comparison of C strings would end at the first
    // zero, after DDAC1=-1.
    EXPECT_EQ(std::string(area, sizeof expected), std::string(expected, sizeof expected));
}

// The two readings have to agree, or a form could accept one number as within bounds and the store
// could then write another.
TEST(EditorFields, TextToLongReadsNumbersAsTheFormsBoundsCheckDoes) {
    testing_support::StandaloneHost host;
    for (const char* text : {"0", "-1", "+32000", " 42 ", "2000000000", "-2147483648", "7x", "",
                             "-", "x7", "99999999999999999999"}) {
        // parse_number may give no result, and then there is nothing to compare with. scan_number
        // gives a value for each of these texts, the empty one, the lone minus and the twenty
        // nines among them, so the check against it is not conditional.
        auto whole = board::forms::parse_number(text);
        if (whole) {
            EXPECT_EQ(text_to_long(text), *whole) << text;
        }
        EXPECT_EQ(text_to_long(text), board::forms::scan_number(text).value) << text;
    }
}

// The Caller Editor's done routine, through the board.
#include "editor_fixture.h"

#include <gtest/gtest.h>

using editor_tests::Edits;
using editor_tests::Ending;
using editor_tests::stored_settings;
using editor_tests::SysopAtMenu;

namespace {

// One way to leave the form: the edits made first, how it ends, and the message that must appear
// in the output.
struct DoneCase {
    const char* name;
    Edits edits;
    Ending ending;
    const char* message;
};

class CallerDone : public ::testing::TestWithParam<DoneCase> {};

TEST_P(CallerDone, SaysHowItWentAndStoresOnlyWhenSaved) {
    const DoneCase& c = GetParam();
    SysopAtMenu s;
    s.open("3");
    // Taken with the form already open but nothing edited, so a difference found later comes from
    // the edits or the ending.
    const SettingsRecord before = stored_settings(s.t);
    s.edit(c.edits);
    s.end(c.ending);
    const std::string out = s.t.take(0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    const SettingsRecord after = stored_settings(s.t);
    if (c.ending == Ending::Save) {
        // The unary plus hands the macro a promoted copy, so it binds no reference to the record's
        // member.
        EXPECT_EQ(+after.DDAA1, 99);
    } else {
        // Comparing the whole record also catches a change to a field the case never touched.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "stored something";
    }
    EXPECT_FALSE(s.t.board().in_form(0));
    EXPECT_EQ(s.t.board().channels().at(0).record.substate, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CallerDone,
    ::testing::Values(DoneCase{"HangUp", {{5, "99"}}, Ending::HangUp, "<26>"},
                      // No question before edits are lost: only the Prize Editor asks.
                      DoneCase{"QuitAfterEdits", {{5, "99"}}, Ending::Quit, "<27>"},
                      DoneCase{"AbandonAfterEdits", {{5, "99"}}, Ending::Abandon, "<27>"},
                      DoneCase{"Save", {{5, "99"}}, Ending::Save, "<28>"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

TEST(CallerEditor, SavingStoresEveryFieldAsAWhole32BitNumberOrText) {
    SysopAtMenu s;
    // DDAW2 is 0 in a default record, so it starts at 1 here; otherwise the 0 expected after the
    // save would not show that "CREDITS" was stored.
    testing_support::change_settings(s.t, [](SettingsRecord& r) { r.DDAW2 = 1; });
    s.open("3");
    // The numbers are places in the form's field list: 0 is DDAC1, 5 is DDAA1, 12 is DDEXEMPT.
    // Values such as 65537 reveal a store that keeps only 16 bits, which would leave 1.
    s.edit({{0, "-1"},
            {1, "2000000000"},
            {2, "1999999999"},
            {3, "DAYS"},
            {4, "GOLD"},
            {5, "123"},
            {6, "42"},
            {7, "0"},
            {8, "7"},
            {9, "CREDITS"},
            {10, std::string(25, 'K')},
            {11, "65537"},
            {12, "NOAWARD"}});
    s.end(Ending::Save);
    EXPECT_NE(s.t.take(0).find("<28>"), std::string::npos);
    const SettingsRecord r = stored_settings(s.t);
    EXPECT_EQ(+r.DDAC1, -1);
    EXPECT_EQ(+r.DDRC1, 2000000000);
    EXPECT_EQ(+r.DDRE1, 1999999999);
    EXPECT_EQ(+r.DDAW1, 1);
    EXPECT_STREQ(r.DDKE1, "GOLD");
    EXPECT_EQ(+r.DDAA1, 123);
    EXPECT_EQ(+r.DDAC2, 42);
    EXPECT_EQ(+r.DDRC2, 0);
    EXPECT_EQ(+r.DDRE2, 7);
    EXPECT_EQ(+r.DDAW2, 0);
    // The length is given, so the final zero is compared as well: of 25 letters, 19 fit in the 20
    // bytes before it.
    EXPECT_EQ(std::string(r.DDKE2, sizeof r.DDKE2), std::string(19, 'K') + '\0');  // cut
    EXPECT_EQ(+r.DDAA2, 65537);
    EXPECT_STREQ(r.DDEXEMPT, "NOAWARD");
}

// The form opens while DDAC1 is 50, and Bob's logon then lowers the stored value to 49. Only field
// 5 was edited, so the save must not write the 50 from the opening back over the 49.
TEST(CallerEditor, ALogonCountedWhileTheFormWasOpenSurvivesASaveThatLeftIt) {
    SysopAtMenu s;
    testing_support::change_settings(s.t, [](SettingsRecord& r) { r.DDAC1 = 50; });
    s.t.add_user({"Bob"});
    s.open("3");
    s.set(5, "777");
    s.t.logon(1, {"Bob"});  // a qualifying logon counts award 1 down
    EXPECT_EQ(+stored_settings(s.t).DDAC1, 49);
    s.end(Ending::Save);
    const SettingsRecord r = stored_settings(s.t);
    EXPECT_EQ(+r.DDAC1, 49);
    EXPECT_EQ(+r.DDAA1, 777);
}

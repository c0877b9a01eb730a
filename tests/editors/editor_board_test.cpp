// The editors on the board from end to end: the menu choice draws the form,
// keys come in through Board::form_input, the next status shows the result.
#include "editor_fixture.h"
#include "virtual_screen.h"

#include <gtest/gtest.h>

using editor_tests::Ending;
using editor_tests::stored_settings;
using editor_tests::SysopAtMenu;
using testing_support::VirtualScreen;

// Goes the whole way: menu choice 2 opens the form, typed keys change the price from 500 to 750,
// DONE saves it, and the status read afterwards comes from the changed settings.
TEST(EditorOnTheBoard, TheSysopChangesThePriceAndTheNextStatusShowsIt) {
    SysopAtMenu s;
    VirtualScreen screen;
    screen.feed(s.open("2"));
    EXPECT_TRUE(s.t.board().in_form(0));
    EXPECT_EQ(s.t.board().channels().channel_class(0), CLASS_IN_FORM);
    EXPECT_EQ(s.t.board().channels().at(0).record.substate, 2);
    // Row 2 of the test template: [DBCHARGE] [DBDAYCRED] [DBCOST] ...
    EXPECT_EQ(screen.text_at(1, 0, 31), "YES        CREDITS     500     ");
    EXPECT_EQ(screen.row(23).rfind("Prize Editor", 0), 0u) << screen.row(23);

    s.t.board().form_input(0, "\t\t\t\t\t\t\t");      // to DBCOST
    s.t.board().form_input(0, "\x1b[F\x7f\x7f\x7f");  // End, three Backspaces
    s.t.board().form_input(0, "750");
    screen.feed(s.t.take(0));
    EXPECT_EQ(screen.text_at(1, 23, 8), "750     ");
    s.t.board().form_input(0, std::string(19, '\t'));  // to DONE, which shows SAVE
    s.t.board().form_input(0, "\r\n");
    EXPECT_FALSE(s.t.board().in_form(0));
    EXPECT_EQ(s.t.board().channels().channel_class(0), CLASS_ONLINE);
    const std::string out = s.t.take(0);
    // Only the end is compared, since the form's own closing output comes before the message.
    EXPECT_EQ(out.substr(out.size() - 4), "<28>");
    // Many terminals scroll when the last cell is written, which would push the form up a row.
    EXPECT_FALSE(screen.wrote_last_cell());

    EXPECT_EQ(s.t.type(0, ""), 1);
    EXPECT_EQ(s.t.take(0), "<25>");
    EXPECT_EQ(s.t.type(0, "1"), 1);
    EXPECT_NE(s.t.take(0).find("<38 750|CREDITS>"), std::string::npos);
}

TEST(EditorOnTheBoard, OutputSentToTheSysopMeanwhileFollowsTheDoneMessage) {
    SysopAtMenu s;
    s.open("3");
    // The text goes to channel 0, whose form is open, so the board must hold it and show only a
    // notice.
    s.t.board().call(1, 0, [] {
        append_text("[news]");
        send_output(0);
    });
    const std::string meanwhile = s.t.take(0);  // held while the form is open
    EXPECT_EQ(meanwhile.find("[news]"), std::string::npos) << meanwhile;
    EXPECT_NE(meanwhile.find("Message waiting"), std::string::npos) << meanwhile;
    s.end(Ending::Save);
    const std::string out = s.t.take(0);
    const std::size_t done = out.find("<28>");
    ASSERT_NE(done, std::string::npos) << out;
    // The comparison runs to the end of the output: the held text comes once, right after the
    // message, with nothing behind it.
    EXPECT_EQ(out.substr(done), "<28>[news]");
}

TEST(EditorOnTheBoard, AHangUpEndsTheFormUnusedBeforeTheLogoff) {
    SysopAtMenu s;
    s.open("2");
    // Field 7 is DBCOST, the one seven Tabs reach from the first field; the new value is typed but
    // not saved.
    s.set(7, "750");
    s.t.logoff(0);
    EXPECT_FALSE(s.t.board().in_form(0));
    EXPECT_EQ(s.t.board().channels().channel_class(0), CLASS_FREE);
    EXPECT_NE(s.t.take(0).find("<26>"), std::string::npos);
    // The unary plus makes a plain int of the field, so the macro binds its reference to a
    // temporary and not to the record's member.
    EXPECT_EQ(+stored_settings(s.t).DBCOST, 500);
}

// One way to spoil the template: `from` is replaced by `to`, and `field` is the name the
// diagnostic must then contain.
struct BrokenForm {
    const char* name;
    const char* from;  // replaced in the test template of form 42
    const char* to;
    const char* field;
};

class CannotStart : public ::testing::TestWithParam<BrokenForm> {};

TEST_P(CannotStart, EndsAtOnceUnusedNamingTheFormAndTheField) {
    std::string messages = testing_support::plain_messages();
    const std::size_t at = messages.find(GetParam().from);
    // If the marker is no longer in the template, the case stops here instead of testing an
    // unspoiled form.
    ASSERT_NE(at, std::string::npos);
    messages.replace(at, std::strlen(GetParam().from), GetParam().to);
    SysopAtMenu s(messages);
    ::testing::internal::CaptureStderr();
    const std::string out = s.open("2");
    const std::string diagnostic = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "<26>");
    EXPECT_FALSE(s.t.board().in_form(0));
    EXPECT_EQ(s.t.board().channels().channel_class(0), CLASS_ONLINE);
    // The substate is 2 while this form is open; 0 shows that the failed start left nothing of it
    // behind.
    EXPECT_EQ(s.t.board().channels().at(0).record.substate, 0);
    // One newline means one diagnostic line, so only the first fault may be reported, and once.
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_NE(diagnostic.find("form 42"), std::string::npos) << diagnostic;
    EXPECT_NE(diagnostic.find(GetParam().field), std::string::npos) << diagnostic;
    // The menu works on as before.
    EXPECT_EQ(s.t.type(0, ""), 1);
    EXPECT_EQ(s.t.take(0), "<25>");
}

// The cases drop the DBJP marker, add one for a field the form does not know, and name DBCOST a
// second time.
INSTANTIATE_TEST_SUITE_P(
    Templates, CannotStart,
    ::testing::Values(BrokenForm{"Missing", "[DBJP      ]", "", "DBJP"},
                      BrokenForm{"Unknown", "[DBJP      ]", "[DBJP] [DBPOT]", "DBPOT"},
                      BrokenForm{"Duplicate", "[DBJP      ]", "[DBJP] [DBCOST]", "DBCOST"}),
    [](const auto& p) { return std::string(p.param.name); });

// Uses the installation's own messages, not the test template, so an edit there that breaks a form
// or makes it too large fails here.
TEST(EditorOnTheBoard, TheInstallationsFormsFitAndStart) {
    for (const char* choice : {"2", "3"}) {
        SysopAtMenu s(testing_support::TestBoard::installation_messages());
        VirtualScreen screen;
        ::testing::internal::CaptureStderr();
        screen.feed(s.open(choice));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(s.t.board().in_form(0)) << choice;
        const bool prize = choice[0] == '2';
        EXPECT_EQ(screen.row(23).rfind(prize ? "Prize Editor" : "Caller Editor", 0), 0u);
        std::string all;
        // Row 23 is the editor's own line, checked above; the form's text is looked for in rows 0
        // to 22.
        for (int r = 0; r < 23; ++r)
            all += screen.row(r) + "\n";
        EXPECT_NE(all.find(prize ? "10000" : "SYSOP"), std::string::npos) << all;
        EXPECT_EQ(all.find("["), std::string::npos) << all;  // every marker became a field
        EXPECT_FALSE(screen.wrote_last_cell());
        EXPECT_FALSE(screen.scrolled());
        // Ctrl-X leaves the form without saving.
        s.t.board().form_input(0, "\x18");
        EXPECT_FALSE(s.t.board().in_form(0));
        EXPECT_NE(s.t.take(0).find("Changes discarded"), std::string::npos);
    }
}

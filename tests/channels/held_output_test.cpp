// The bytes a line's held output releases at a commit, for sequences of what
// was held: where text from elsewhere goes relative to a prompt and a form.
#include "channels/held_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using board::channels::HeldOutput;
using board::channels::Text;

namespace {

// Feeds a HeldOutput with text of several kinds and compares the exact bytes one commit releases.
// Each Sequence row names the steps to hold and the bytes expected; the Release test gives a fresh
// object a caller, runs the steps, releases once and then looks at what is left behind. The two
// plain tests after the table follow one object over several commits or callers, which a row with
// a single release cannot show.
struct Sequence {
    const char* name;
    bool line_editing;
    std::function<void(HeldOutput&)> hold;
    std::string released;
    bool waiting = false;  // text left for after a form
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Sequence. Without it a failure would print the raw bytes of the struct instead of the row's
// name.
void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class Release : public ::testing::TestWithParam<Sequence> {};

}  // namespace

TEST_P(Release, SuitsTheScreen) {
    const Sequence& s = GetParam();
    HeldOutput out;
    out.new_caller(s.line_editing);
    s.hold(out);
    // The release comes first because the two checks after it are about what remains. Text waiting
    // for a form does not count as pending: the row that expects waiting to be true still expects
    // pending to be false.
    EXPECT_EQ(out.release(), s.released);
    EXPECT_EQ(out.waiting(), s.waiting);
    EXPECT_FALSE(out.pending());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Release,
    ::testing::Values(Sequence{"ElsewhereAtAPromptWithTypedText", true,
                               [](HeldOutput& o) {
                                   // Only the last line is redrawn. After "Select: 1" the line is
                                   // erased (\r\x1b[K), the news goes out without its leading
                                   // \r\n, since the cursor is already at the start of an empty
                                   // line, and then the prompt and the typed "1" follow again.
                                   // "Menu" is not repeated.
                                   o.hold(Text::own, "Menu\r\nSelect: ");
                                   o.hold(Text::echo, "1");
                                   o.set_typed("1");
                                   o.hold(Text::elsewhere, "\r\nNews\r\n");
                               },
                               "Menu\r\nSelect: 1\r\x1b[KNews\r\nSelect: 1"},
                      // Text from elsewhere held before the caller's own output of the same
                      // commit still comes after it: the prompt it redraws is the last one.
                      Sequence{"ElsewhereGoesAfterTheOwnOutputOfTheCommit", true,
                               [](HeldOutput& o) {
                                   // "News" has no line end of its own, so \r\n is added to keep
                                   // the redrawn prompt off its line.
                                   o.hold(Text::elsewhere, "News");
                                   o.hold(Text::own, "Select: ");
                               },
                               "Select: \r\x1b[KNews\r\nSelect: "},
                      Sequence{"ElsewhereAfterTheCallersLineNeedsNoRedraw", true,
                               [](HeldOutput& o) {
                                   o.hold(Text::own, "Password: ");
                                   o.caller_line();
                                   o.hold(Text::elsewhere, "News\r\n");
                               },
                               "Password: News\r\n"},
                      Sequence{"ElsewhereAloneGoesAsItIs", true,
                               [](HeldOutput& o) {
                                   o.hold(Text::elsewhere, "News\r\n");
                                   o.hold(Text::elsewhere, "More\r\n");
                               },
                               "News\r\nMore\r\n"},
                      Sequence{"WithoutLineEditingTextGoesAsItIs", false,
                               [](HeldOutput& o) {
                                   o.hold(Text::own, "Select: ");
                                   o.hold(Text::elsewhere, "News");
                               },
                               "Select: News"},
                      Sequence{"ElsewhereHeldBeforeAFormBeginsWaitsForIt", true,
                               [](HeldOutput& o) {
                                   // The form begins after the news was held, yet the news still
                                   // waits, while the caller's own "Opening" goes out ahead of the
                                   // form.
                                   o.hold(Text::elsewhere, "News");
                                   o.hold(Text::own, "Opening");
                                   o.form_begins();
                                   o.hold(Text::screen, "[form]");
                               },
                               "Opening[form]", true},
                      Sequence{"WaitingTextFollowsTheFormsEndAndTheDoneOutput", true,
                               [](HeldOutput& o) {
                                   o.form_begins();
                                   o.hold(Text::screen, "[form]");
                                   o.hold(Text::elsewhere, "News\r\n");
                                   o.hold(Text::screen, "[clear]");
                                   o.hold(Text::own, "Saved.\r\n");
                                   o.form_ends();
                                   o.hold(Text::own, "Command: ");
                               },
                               "[form][clear]Saved.\r\nCommand: \r\x1b[KNews\r\nCommand: "}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HeldOutput, TextWaitingForAFormGoesOutAtTheCommitAfterItsEnd) {
    HeldOutput o;
    o.new_caller(true);
    o.form_begins();
    o.hold(Text::screen, "[form]");
    EXPECT_EQ(o.release(), "[form]");
    o.hold(Text::elsewhere, "News\r\n");
    // The form is still open at this second commit, so nothing is released and the news is only
    // marked as waiting.
    EXPECT_EQ(o.release(), "");
    EXPECT_TRUE(o.waiting());
    o.form_ends();
    EXPECT_EQ(o.release(), "News\r\n");
    EXPECT_FALSE(o.waiting());
}

TEST(HeldOutput, ANewCallerDropsWhatWasHeldForTheOneBefore) {
    HeldOutput o;
    o.new_caller(true);
    o.hold(Text::own, "Select: ");
    o.form_begins();
    // The second call must forget the open form and the prompt as well as the bytes. With the form
    // kept, the news below would wait and the release would be empty; with the prompt kept, it
    // would be redrawn.
    o.new_caller(true);
    EXPECT_FALSE(o.pending());
    o.hold(Text::elsewhere, "News\r\n");
    EXPECT_EQ(o.release(), "News\r\n");
}

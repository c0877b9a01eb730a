// An open form: drawing, moving between fields, editing, bounds and choices,
// the status line, ending it and the question before edits are thrown away.
#include "forms/form_run.h"
#include "virtual_screen.h"

#include <gtest/gtest.h>

using board::forms::Answers;
using board::forms::FormRun;
using testing_support::VirtualScreen;

namespace {

// Tests address these fields by index: NAME is 0, COUNT 1, KIND 2 and DONE 3. MIN counts
// characters for the text NAME but bounds the value for the number COUNT, so changing a limit here
// shifts the cases of several tables below.
const char* const FIELDS = "NAME(MIN=3)COUNT(MIN=0 MAX=100)"
                           "KIND(ALT=CREDITS ALT=DAYS ALT=SPECIAL MULTICHOICE)"
                           "DONE(ALT=SAVE ALT=QUIT MULTICHOICE)";
// NAME at row 0 column 6 (10 wide), COUNT at 1/7 (7), KIND at 2/6 (9), DONE at 3/0 (6).
const char* const TEMPLATE = "\x1b[1;36mName:\x1b[0m [NAME    ]\r\n"
                             "Count: [COUNT]\r\n"
                             "Kind: [KIND   ]\r\n"
                             "[DONE]";

const char* const TAB = "\t";
const char* const BACK_TAB = "\x1b[Z";
// Ten Backspaces outnumber the longest answer this is used on, the five letters of "Alice"; the
// spare ones find nothing left of the cursor and do nothing. A longer opening answer would need
// more of them.
const char* const CLEAR_FIELD = "\x1b[F\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f";  // End, 10 x BS

// DONE is left out on purpose, so that the form has to fill in its first word. DAYS is the middle
// one of three choices, which lets a step forward and a wrap round the end give different words.
const Answers OPENING{{"NAME", "Alice"}, {"COUNT", "5"}, {"KIND", "DAYS"}};

// Joins a form to a virtual terminal: the bytes the form returns are fed to the screen, so tests
// can check what a caller would see as well as what the form holds.
struct Form {
    explicit Form(const Answers& answers = OPENING, bool confirm = false,
                  const std::string& title = "Test Form", int width = 80, int height = 24)
        : form(board::forms::parse_field_list(FIELDS).value(),
               board::forms::read_template(TEMPLATE), title),
          screen(width, height) {
        // Answers and the confirm setting go in before begin(), whose output is the first drawing
        // and must already show those answers.
        form.set_answers(answers);
        form.set_confirm_abandon(confirm);
        screen.feed(form.begin(width, height));
    }
    // All bytes of one call arrive at the same moment, 10 ms after the previous call, so an escape
    // sequence within one string is never split by time. Tests about timing call form.feed() with
    // times of their own.
    void keys(const std::string& bytes) {
        now += 10;
        screen.feed(form.feed(bytes, now));
    }
    // Row 23 is the last one of the default 24-row screen; a test with another height has to read
    // row height - 1 itself.
    std::string status() const { return screen.row(23); }

    FormRun form;
    VirtualScreen screen;
    int64_t now = 0;
};

}  // namespace

TEST(FormRun, BeginDrawsTheTemplateTheAnswersAndTheStatusLine) {
    Form f;
    // The answer covers its whole marker, brackets included, and is padded with blanks: 6 columns
    // of label and 10 of field make the 16 compared.
    EXPECT_EQ(f.screen.row(0).substr(0, 16), "Name: Alice     ");
    EXPECT_EQ(f.screen.text_at(1, 0, 14), "Count: 5      ");
    EXPECT_EQ(f.screen.text_at(2, 0, 15), "Kind: DAYS     ");
    EXPECT_EQ(f.screen.text_at(3, 0, 6), "SAVE  ");  // a choice without an answer: its first word
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // line begins with the title, whatever follows it.
    EXPECT_EQ(f.status().rfind("Test Form", 0), 0u) << f.status();
    EXPECT_EQ(f.screen.cursor_row(), 0);
    EXPECT_EQ(f.screen.cursor_column(), 11);  // behind "Alice"
    // Filling in SAVE for the missing DONE answer does not count as a change.
    EXPECT_FALSE(f.form.changed());
}

struct MoveCase {
    const char* keys;
    int field;
};

class Moving : public ::testing::TestWithParam<MoveCase> {};

// The opening answers all suit their fields, so no move is held back by a complaint. With four
// fields, four Tabs come back to 0 and one Shift-Tab from 0 lands on 3.
TEST_P(Moving, FollowsTheFieldOrderRoundTheEnds) {
    Form f;
    f.keys(GetParam().keys);
    EXPECT_EQ(f.form.current_field(), GetParam().field);
    EXPECT_FALSE(f.form.ended());
}

// "\r\n" must move one field, not two: the pair is a single Enter. The arrows come in both forms
// terminals send, ESC [ and ESC O.
INSTANTIATE_TEST_SUITE_P(Keys, Moving,
                         ::testing::Values(MoveCase{"\t", 1}, MoveCase{"\r\n", 1},
                                           MoveCase{"\x1b[B", 1}, MoveCase{"\x1bOB", 1},
                                           MoveCase{"\x1b[Z", 3}, MoveCase{"\x1b[A", 3},
                                           MoveCase{"\x1bOA", 3}, MoveCase{"\t\t\t\t", 0},
                                           MoveCase{"\t\r\x1b[B", 3}, MoveCase{"\t\x1b[Z", 0}));

struct EditCase {
    const char* keys;
    const char* text;
    // A screen column, not an index into the text: the field starts at column 6, so the end of
    // "Alicex" is 6 + 6 = 12.
    int cursor_column;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, ChangesTheTextAtTheCursor) {
    Form f;
    f.keys(GetParam().keys);
    EXPECT_EQ(f.form.answer(0), GetParam().text);
    // Comparing all ten cells, padded with blanks, also catches letters left standing after the
    // text got shorter.
    EXPECT_EQ(f.screen.text_at(0, 6, 10), (GetParam().text + std::string(10, ' ')).substr(0, 10));
    EXPECT_EQ(f.screen.cursor_column(), GetParam().cursor_column);
}

// Typing inserts rather than overwrites: two steps left from the end of "Alice" put the cursor
// before "ce", and X makes "AliXce" with the cursor at 6 + 4 = 10. Home, End and Backspace each
// appear in several of the codes terminals use for them.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(EditCase{"x", "Alicex", 12}, EditCase{"\x7f", "Alic", 10},
                      EditCase{"\x08\x08", "Ali", 9}, EditCase{"\x1b[D\x1b[DX", "AliXce", 10},
                      EditCase{"\x1b[1~Z", "ZAlice", 7}, EditCase{"\x1b[H\x1b[3~", "lice", 6},
                      EditCase{"\x1bOH\x1b[C\x1b[3~", "Aice", 7},
                      EditCase{"\x1b[7~\x1bOFy", "Alicey", 12},
                      EditCase{"\x1b[D\x1b[3~\x1b[3~", "Alic", 10},
                      EditCase{"\x1b[H\x1b[D\x7f", "Alice", 6},  // nothing left of the start
                      EditCase{"\x1b[H\x1b[8~!", "Alice!", 12}));

struct BoundsCase {
    int field;
    const char* typed;
    const char* problem;  // on the status line; empty: the cursor moves on
};

class Bounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(Bounds, AnAnswerThatDoesNotSuitKeepsTheCursorAndSaysWhy) {
    Form f;
    // Tabbing to the field works because the opening answers before it are acceptable.
    for (int i = 0; i < GetParam().field; ++i)
        f.keys(TAB);
    f.keys(std::string(CLEAR_FIELD) + GetParam().typed + TAB);
    const std::string problem = GetParam().problem;
    if (problem.empty()) {
        EXPECT_EQ(f.form.current_field(), GetParam().field + 1);
        // Complaints begin with the field's name and a colon, and the title has no colon, so a
        // line without one carries no complaint.
        EXPECT_EQ(f.status().find(":"), std::string::npos) << f.status();
        return;
    }
    EXPECT_EQ(f.form.current_field(), GetParam().field);
    EXPECT_NE(f.status().find(problem), std::string::npos) << f.status();
    EXPECT_EQ(f.screen.cursor_row(), GetParam().field);
    // The next key clears the complaint.
    f.keys("\x1b[D");
    EXPECT_EQ(f.status().find(problem), std::string::npos);
}

// Both bounds are inclusive: 0 and 100 pass, -1 and 101 do not. An empty COUNT is refused as no
// number, while a leading plus sign is allowed. A number outside the range and a text that is no
// number get different messages.
INSTANTIATE_TEST_SUITE_P(
    Answers, Bounds,
    ::testing::Values(BoundsCase{1, "101", "COUNT: out of bounds, from 0 to 100"},
                      BoundsCase{1, "-1", "out of bounds"},
                      BoundsCase{1, "abc", "COUNT: a whole number from 0 to 100"},
                      BoundsCase{1, "1x", "a whole number"}, BoundsCase{1, "", "a whole number"},
                      BoundsCase{1, "100", ""}, BoundsCase{1, "0", ""}, BoundsCase{1, "+7", ""},
                      BoundsCase{0, "Al", "NAME: at least 3 characters"},
                      BoundsCase{0, "Bob", ""}));

TEST(FormRun, AnOpeningAnswerThatIsNotAChoiceCannotBeLeftUntilChanged) {
    Form f({{"KIND", "GOLD"}, {"NAME", "Bob"}, {"COUNT", "1"}});
    // Two Tabs reach KIND; the third tries to leave it and is refused.
    f.keys("\t\t\t");
    EXPECT_EQ(f.form.current_field(), 2);
    EXPECT_NE(f.status().find("KIND: not a choice, pick CREDITS, DAYS or SPECIAL"),
              std::string::npos)
        << f.status();
    // From a text that is none of the choices, Space goes to the first word.
    f.keys(" \t");
    EXPECT_EQ(f.form.answer(2), "CREDITS");
    EXPECT_EQ(f.form.current_field(), 3);
}

struct ChoiceCase {
    const char* keys;
    const char* word;
};

class Choosing : public ::testing::TestWithParam<ChoiceCase> {};

// Each case starts from DAYS, the opening answer.
TEST_P(Choosing, SpaceShowsTheNextWordAndLettersPickTheFirstTheyBegin) {
    Form f;
    f.keys("\t\t");
    f.keys(GetParam().keys);
    EXPECT_EQ(f.form.answer(2), GetParam().word);
    EXPECT_EQ(f.screen.text_at(2, 6, 9), (GetParam().word + std::string(9, ' ')).substr(0, 9));
}

// Space wraps: DAYS, SPECIAL, CREDITS, DAYS. No word begins with "cd", so after c has picked
// CREDITS the d counts as a fresh first letter and picks DAYS. Backspace and Delete leave a choice
// as it is.
INSTANTIATE_TEST_SUITE_P(Keys, Choosing,
                         ::testing::Values(ChoiceCase{" ", "SPECIAL"}, ChoiceCase{"  ", "CREDITS"},
                                           ChoiceCase{"   ", "DAYS"}, ChoiceCase{"s", "SPECIAL"},
                                           ChoiceCase{"c", "CREDITS"}, ChoiceCase{"C", "CREDITS"},
                                           ChoiceCase{"cd", "DAYS"}, ChoiceCase{"sp", "SPECIAL"},
                                           ChoiceCase{"x", "DAYS"},  // begins no word
                                           ChoiceCase{"\x7f\x1b[3~", "DAYS"}));

struct EndCase {
    const char* name;
    const char* keys;
    bool ended;
    // 1 for saved, 0 for abandoned; a form still open gives 0 too, so the result means something
    // only together with ended.
    int result;
};

class Ending : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ending, EnterOnDoneSavesOrQuitsAndCtrlXAbandons) {
    Form f;
    f.keys(GetParam().keys);
    EXPECT_EQ(f.form.ended(), GetParam().ended);
    EXPECT_EQ(f.form.result(), GetParam().result);
    if (GetParam().ended) {
        EXPECT_EQ(f.screen.row(0), std::string(80, ' '));  // left on a clean screen
        EXPECT_EQ(f.form.feed("x\t", 1000), "");           // nothing more happens
    }
}

// In SaveAfterEdits the keys add to the opening answers: "AliceBob" and 57, which is still within
// 100, so the Tabs get through to DONE. Enter ends the form on DONE alone; elsewhere it moves on
// like Tab.
INSTANTIATE_TEST_SUITE_P(Keys, Ending,
                         ::testing::Values(EndCase{"Save", "\x1b[Z\r", true, 1},
                                           EndCase{"SaveAfterEdits", "Bob\t7\t\t\r\n", true, 1},
                                           EndCase{"QuitByLetter", "\x1b[Zq\r", true, 0},
                                           EndCase{"QuitBySpace", "\x1b[Z \r", true, 0},
                                           EndCase{"CtrlX", "\x18", true, 0},
                                           EndCase{"CtrlXElsewhere", "\t\t\x18", true, 0},
                                           EndCase{"TabOnDoneMovesOn", "\x1b[Z\t", false, 0},
                                           EndCase{"EnterElsewhereMovesOn", "\r\r", false, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FormRun, SavingChecksEveryAnswerAndGoesToTheFirstThatDoesNotSuit) {
    // Two answers are bad from the start, NAME with 2 characters and COUNT above 100, so the test
    // can tell which one is complained about first.
    Form f({{"NAME", "Al"}, {"COUNT", "500"}, {"KIND", "DAYS"}});
    f.keys("\x1b[Z\r");
    EXPECT_FALSE(f.form.ended());
    EXPECT_EQ(f.form.current_field(), 0);
    EXPECT_NE(f.status().find("NAME: at least 3"), std::string::npos);
    f.keys("ice\x1b[Z\x1b[Z\x1b[Z\r");  // NAME fixed; Shift-Tab leaves it for DONE
    EXPECT_FALSE(f.form.ended());
    EXPECT_EQ(f.form.current_field(), 1);
    EXPECT_NE(f.status().find("COUNT: out of bounds"), std::string::npos);
}

struct DiscardCase {
    const char* name;
    bool confirm;
    const char* keys;  // the edits and the way out
    // These keys must try to end the form; with asks false it has to be gone at once, with result
    // 0.
    bool asks;
};

class Discarding : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(Discarding, AsksOnceBeforeThrowingEditsAway) {
    const DiscardCase& c = GetParam();
    Form f(OPENING, c.confirm);
    f.keys(c.keys);
    if (!c.asks) {
        EXPECT_TRUE(f.form.ended());
        EXPECT_EQ(f.form.result(), 0);
        return;
    }
    EXPECT_FALSE(f.form.ended());
    EXPECT_EQ(f.status().rfind("Discard your changes? (Y/N)", 0), 0u) << f.status();
    f.keys("n");  // anything but Y goes back to the form
    EXPECT_FALSE(f.form.ended());
    EXPECT_FALSE(f.form.asking_to_discard());
    EXPECT_EQ(f.status().find("Discard"), std::string::npos);
    // Being asked again shows that "n" kept the edits, since an unchanged form would end without a
    // question.
    f.keys("\x18");
    EXPECT_TRUE(f.form.asking_to_discard());
    f.keys("Y");
    EXPECT_TRUE(f.form.ended());
    EXPECT_EQ(f.form.result(), 0);
}

// Changes are judged against the opening answers, so an edit taken back asks nothing, and neither
// does picking QUIT in DONE. The string of QuitAfterAnEdit is split because "\x7f9" would be read
// as one hex escape; its keys turn COUNT from 5 into 59, which is within bounds.
INSTANTIATE_TEST_SUITE_P(Cases, Discarding,
                         ::testing::Values(DiscardCase{"CtrlXAfterAnEdit", true, "x\x18", true},
                                           DiscardCase{"QuitAfterAnEdit", true,
                                                       "\tx\x7f"
                                                       "9\t\tq\r",
                                                       true},
                                           DiscardCase{"NoEdit", true, "\x18", false},
                                           DiscardCase{"EditUndone", true, "x\x7f\x18", false},
                                           DiscardCase{"OnlyDoneChanged", true, "\x1b[Zq\r", false},
                                           DiscardCase{"NotAskedFor", false, "x\x18", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FormRun, TheStatusLineIsTheLastRowAndNeverItsLastCell) {
    // Longer than both widths tried, so the title has to be cut to fit.
    const std::string title(120, 'T');
    for (auto [width, height] : {std::pair{80, 24}, std::pair{100, 30}}) {
        Form f(OPENING, false, title, width, height);
        const std::string last = f.screen.row(height - 1);
        EXPECT_EQ(last.substr(0, 5), "TTTTT");
        EXPECT_EQ(last.back(), ' ');
        // The title runs up to the last cell but one, column 78 of 0 to 79 on the narrower screen.
        // Writing the very last cell can make a terminal scroll.
        EXPECT_EQ(last[static_cast<std::size_t>(width) - 2], 'T');
        f.keys("\t\tx\t");  // a status problem, drawn the same way
        f.keys("\x12");
        EXPECT_FALSE(f.screen.wrote_last_cell());
        EXPECT_FALSE(f.screen.scrolled());
    }
}

TEST(FormRun, ATextLongerThanItsFieldScrollsWithinIt) {
    Form f;
    f.keys(std::string(CLEAR_FIELD) + "ABCDEFGHIJKLMNO");
    EXPECT_EQ(f.form.answer(0), "ABCDEFGHIJKLMNO");
    // The cursor behind the 15 letters needs a cell of its own, so the ten cells hold the last
    // nine letters, G to O, and one blank; its column is 6 + 9 = 15.
    EXPECT_EQ(f.screen.text_at(0, 6, 10), "GHIJKLMNO ");  // the cursor sits in the last cell
    EXPECT_EQ(f.screen.cursor_column(), 15);
    EXPECT_EQ(f.screen.text_at(0, 16, 4), "    ");  // nothing spills past the field
    f.keys("\x1b[H");
    EXPECT_EQ(f.screen.text_at(0, 6, 10), "ABCDEFGHIJ");
    EXPECT_EQ(f.screen.cursor_column(), 6);
    f.keys("\x1b[F\t");  // a field left shows its start
    EXPECT_EQ(f.screen.text_at(0, 6, 10), "ABCDEFGHIJ");
    // Keys beyond the limit are dropped. The 15 letters already there and 300 more make 315, so
    // this check holds as long as LONGEST_TEXT is no larger than that.
    f.keys(std::string("\x1b[Z") + std::string(300, 'z'));
    EXPECT_EQ(f.form.answer(0).size(), FormRun::LONGEST_TEXT);
}

TEST(FormRun, CtrlRAndANewWindowSizeDrawEverythingAgain) {
    Form f;
    f.keys("xy");
    // A blank screen gets nothing but the answer to Ctrl-R, so whatever the redraw left out would
    // be missing here.
    VirtualScreen fresh;
    fresh.feed(f.form.feed("\x12", 100));
    EXPECT_EQ(fresh.text_at(0, 0, 13), "Name: Alicexy");
    EXPECT_EQ(fresh.text_at(3, 0, 6), "SAVE  ");
    EXPECT_EQ(fresh.row(23).rfind("Test Form", 0), 0u);

    VirtualScreen wide(100, 30);
    // The new size moves the status line to row 29, while the edited text and the cursor behind
    // its seven letters, 6 + 7 = 13, stay.
    wide.feed(f.form.resize(100, 30));
    EXPECT_EQ(wide.text_at(1, 0, 8), "Count: 5");
    EXPECT_EQ(wide.row(29).rfind("Test Form", 0), 0u);
    EXPECT_EQ(wide.cursor_row(), 0);
    EXPECT_EQ(wide.cursor_column(), 13);
}

TEST(FormRun, ALoneEscIsIgnored) {
    Form f;
    EXPECT_EQ(f.form.feed("\x1b", 0), "");
    // Esc may be the start of a longer key, so the form waits for more. The tick lets that wait
    // run out, and the x that follows is then a key of its own.
    f.form.tick(board::forms::KeyDecoder::ESCAPE_WAIT_MS);
    f.keys("x");
    EXPECT_EQ(f.form.answer(0), "Alicex");
    f.form.feed("\x1b", 1000);  // this time the rest follows in time
    // 100 ms is still within the wait, so both parts make one Left arrow and the cursor steps from
    // 12, behind "Alicex", to 11.
    f.screen.feed(f.form.feed("[D", 1100));
    EXPECT_EQ(f.screen.cursor_column(), 11);
}

TEST(FormRun, AnExtraCheckCanRefuseAnAnswer) {
    Form f;
    // Returning false refuses the answer. "Bob" meets the minimum of 3 characters, so the
    // complaint can come from this check alone.
    f.form.set_extra_check(
        [](int field, const std::string& a) { return field != 0 || a != "Bob"; });
    f.keys(std::string(CLEAR_FIELD) + "Bob\t");
    EXPECT_EQ(f.form.current_field(), 0);
    EXPECT_NE(f.status().find("NAME: not accepted"), std::string::npos);
    // The refused text stays with the cursor at its end, so these keys make it "Bobby".
    f.keys("by\t");
    EXPECT_EQ(f.form.current_field(), 1);
}

TEST(FormRun, ControlBytesInAnAnswerNeverReachTheScreen) {
    // Sent as it is, this sequence would clear the caller's terminal. The Esc byte is drawn as a
    // dot, and the printable rest as ordinary text.
    Form f(Answers{{"NAME", "A\x1b[2Jb"}});
    EXPECT_EQ(f.screen.text_at(0, 0, 13), "Name: A.[2Jb ");
    EXPECT_EQ(f.form.answer(0), "A\x1b[2Jb");  // the answer itself is left alone
}

TEST(FormRun, TheAnswersCarryEveryFieldByName) {
    Form f;
    f.keys("!\t\t\t");
    // DONE appears with SAVE although no answer was ever set for it.
    EXPECT_EQ(f.form.answers(),
              (Answers{{"NAME", "Alice!"}, {"COUNT", "5"}, {"KIND", "DAYS"}, {"DONE", "SAVE"}}));
    EXPECT_TRUE(f.form.changed());
}

struct TrimCase {
    const char* name;
    int field;          // 0 NAME (at least 3 characters), 1 COUNT (0 to 100)
    const char* typed;  // typed into the emptied field, then Tab
    const char* kept;   // the answer as it stays
    bool accepted;      // the cursor moved on
};

class Trimming : public ::testing::TestWithParam<TrimCase> {};

// The kept text is compared in the refused cases too: the blanks go whether or not the cursor
// moves on.
TEST_P(Trimming, BlanksAroundAnAnswerAreNoPartOfIt) {
    Form f;
    for (int i = 0; i < GetParam().field; ++i)
        f.keys(TAB);
    f.keys(CLEAR_FIELD);
    f.keys(GetParam().typed);
    f.keys(TAB);
    EXPECT_EQ(f.form.answer(GetParam().field), GetParam().kept);
    EXPECT_EQ(f.form.current_field(), GetParam().accepted ? GetParam().field + 1 : GetParam().field)
        << f.status();
}

// Length is measured after trimming: three blanks and " ab " would both reach the minimum of 3 as
// typed, but leave 0 and 2 characters and are refused.
INSTANTIATE_TEST_SUITE_P(Answers, Trimming,
                         ::testing::Values(TrimCase{"NumberInBlanks", 1, " 42 ", "42", true},
                                           TrimCase{"TextInBlanks", 0, "  Bob  ", "Bob", true},
                                           TrimCase{"InnerBlanksStay", 0, " Al Ice ", "Al Ice",
                                                    true},
                                           TrimCase{"BlanksAreNoText", 0, "   ", "", false},
                                           TrimCase{"ShortTextInBlanks", 0, " ab ", "ab", false}),
                         [](const auto& p) { return std::string(p.param.name); });

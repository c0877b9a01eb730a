// A form and the caller's window: a window below the form's 80 x 24 gets a
// notice of the size needed instead of a form drawn over itself; Q leaves, a
// window made large enough brings the form.
#include "forms/form_run.h"
#include "virtual_screen.h"

#include <gtest/gtest.h>

using board::forms::FormRun;
using testing_support::VirtualScreen;

namespace {

// Each test runs a two-field form without a board, feeding whatever bytes the form returns to a
// virtual screen and then checking both the drawn rows and the form's own state. The template
// fills just two rows, so the notice depends on the 80 x 24 minimum and not on the space the
// fields take.
const char* const FIELDS = "NAME(MIN=3)DONE(ALT=SAVE ALT=QUIT MULTICHOICE)";
const char* const TEMPLATE = "Name: [NAME    ]\r\n[DONE]";

// The width and height go to the form alone; the screen stays 80 x 24. Answers are set before
// begin() so that the first drawing already shows Alice. Each keys() call moves the form's time on
// by 10.
struct Form {
    explicit Form(int width, int height)
        : form(board::forms::parse_field_list(FIELDS).value(),
               board::forms::read_template(TEMPLATE), "Small"),
          screen(80, 24) {
        form.set_answers({{"NAME", "Alice"}});
        screen.feed(form.begin(width, height));
    }
    void keys(const std::string& bytes) { screen.feed(form.feed(bytes, now += 10)); }
    FormRun form;
    VirtualScreen screen;
    int64_t now = 0;
};

const std::string NEEDS = "This needs a window of at least 80 x 24; yours is ";

struct Window {
    int width, height;
    bool fits;
};

class FormInWindow : public ::testing::TestWithParam<Window> {};

}  // namespace

TEST_P(FormInWindow, IsDrawnOnlyWhenItFits) {
    const Window w = GetParam();
    Form f(w.width, w.height);
    EXPECT_EQ(f.form.too_small(), !w.fits);
    const std::string top = f.screen.row(0);
    if (w.fits) {
        // rfind from position 0 matches only at the start of the row, so whatever follows the
        // answer is ignored.
        EXPECT_EQ(top.rfind("Name: Alice", 0), 0u) << top;
    } else {
        const std::string size = std::to_string(w.width) + " x " + std::to_string(w.height);
        EXPECT_EQ(top.rfind(NEEDS + size + ".", 0), 0u) << top;
        EXPECT_EQ(f.screen.row(1).rfind("Enlarge it, or press Q to leave.", 0), 0u);
        // Keys other than Q change nothing under the notice.
        f.keys("xyz\t\r");
        // On a drawn form these keys would lengthen the name, move to DONE and save.
        EXPECT_FALSE(f.form.ended());
        EXPECT_EQ(f.form.answer(0), "Alice");
    }
}

// 79 x 24 and 80 x 23 each miss by one in a single dimension, so both limits are tested at their
// edge.
INSTANTIATE_TEST_SUITE_P(Sizes, FormInWindow,
                         ::testing::Values(Window{80, 24, true}, Window{132, 50, true},
                                           Window{79, 24, false}, Window{80, 23, false},
                                           Window{40, 10, false}));

TEST(FormWindow, QAtTheNoticeEndsTheFormUnused) {
    // Ctrl-X leaves as Q does. Each key needs a fresh form, as the one before has ended.
    for (const char* key : {"q", "Q", "\x18"}) {
        Form f(60, 20);
        f.keys(key);
        EXPECT_TRUE(f.form.ended()) << key;
        EXPECT_TRUE(f.form.left_too_small());
        EXPECT_EQ(f.form.result(), 0);
    }
}

TEST(FormWindow, EnlargingTheWindowBringsTheFormAndShrinkingItTheNotice) {
    Form f(60, 20);
    f.screen.feed(f.form.resize(80, 24));
    EXPECT_FALSE(f.form.too_small());
    EXPECT_EQ(f.screen.row(0).rfind("Name: Alice", 0), 0u);
    f.keys("x");
    EXPECT_EQ(f.form.answer(0), "Alicex");

    // The same form goes on through each resize, so the typed "x" must survive the notice and show
    // again afterwards.
    f.screen.feed(f.form.resize(70, 24));
    EXPECT_EQ(f.screen.row(0).rfind(NEEDS + "70 x 24.", 0), 0u) << f.screen.row(0);
    f.screen.feed(f.form.resize(80, 25));
    EXPECT_EQ(f.screen.row(0).rfind("Name: Alicex", 0), 0u);
    f.keys("\t\r");  // DONE on SAVE: the form saves as ever
    EXPECT_TRUE(f.form.ended());
    // The notice was up twice here, yet this stays false: it tells how the form ended, not whether
    // the window was ever too small.
    EXPECT_FALSE(f.form.left_too_small());
    EXPECT_NE(f.form.result(), 0);
}

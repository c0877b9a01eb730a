// Templates: where the markers are, how wide they are, and the templates that
// cannot serve their fields.
#include "forms/ansi_text.h"
#include "forms/form_template.h"

#include <gtest/gtest.h>

using board::forms::parse_field_list;
using board::forms::read_template;
using board::forms::template_problem;

TEST(FormTemplate, MarkersAreFoundByVisibleColumnAndAreAsWideAsTheyStand) {
    // Colour before a marker takes no column; "ESC [" is no marker; brackets
    // around something that is not a name are plain text.
    auto t = read_template("\x1b[1;33mName:\x1b[0m [NAME    ] [y/n] [1]\r\n"
                           "\tx[COUNT]\n"
                           "[DONE]");
    ASSERT_EQ(t.markers.size(), 3u);
    EXPECT_EQ(t.markers[0].name, "NAME");
    EXPECT_EQ(t.markers[0].row, 0);
    EXPECT_EQ(t.markers[0].column, 6);
    EXPECT_EQ(t.markers[0].width, 10);
    EXPECT_EQ(t.markers[1].row, 1);
    EXPECT_EQ(t.markers[1].column, 9);  // after a tab to column 8 and one letter
    EXPECT_EQ(t.markers[1].width, 7);
    EXPECT_EQ(t.markers[2].row, 2);
    EXPECT_EQ(t.markers[2].width, 6);
    ASSERT_EQ(t.rows.size(), 3u);
    // Drawn rows keep the colour and the other text, the markers blanked.
    EXPECT_EQ(t.rows[0], "\x1b[1;33mName:\x1b[0m            [y/n] [1]");
    EXPECT_EQ(t.rows[1], "        x       ");
}

TEST(FormTemplate, VisibleWidthSkipsEscapeSequences) {
    EXPECT_EQ(board::forms::visible_width("\x1b[1;37;44mab\x1b[0mc"), 3);
    EXPECT_EQ(board::forms::visible_width("\x1b[K\x1b"
                                          "7x"),
              1);
    EXPECT_EQ(board::forms::clip_visible("\x1b[1mabc\x1b[0mdef", 4), "\x1b[1mabc\x1b[0md");
}

struct TemplateCase {
    const char* name;
    std::string text;
    const char* problem;  // part of the message; empty: the form can start
};

class TemplateCheck : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateCheck, SaysWhyAFormCannotStart) {
    auto list = parse_field_list("NAME(MIN=1)COUNT(MIN=0 MAX=9)DONE(ALT=SAVE ALT=QUIT)");
    ASSERT_TRUE(list.ok());
    const std::string problem = template_problem(read_template(GetParam().text), *list);
    if (*GetParam().problem == '\0') {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    }
}

const std::string COLOUR = "\x1b[1;31m";
const std::string FULL_ROW = COLOUR + "[NAME]" + std::string(67, '-') + "[COUNT]" + COLOUR;

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateCheck,
    ::testing::Values(
        TemplateCase{"Fits", "[NAME] [COUNT] [DONE]", ""},
        TemplateCase{"MissingMarker", "[NAME] [DONE]", "field COUNT has no marker"},
        TemplateCase{"UnknownMarker", "[NAME] [COUNT] [DONE] [OTHER]", "[OTHER] names no field"},
        TemplateCase{"DuplicateMarker", "[NAME] [COUNT] [NAME] [DONE]",
                     "field NAME has more than one marker"},
        TemplateCase{"EightyColumnsWithColour", FULL_ROW + "\r\n[DONE]", ""},
        TemplateCase{"EightyOneColumns", FULL_ROW + "x\r\n[DONE]", "row 1 is 81 columns"},
        TemplateCase{"TwentyFourRows", "[NAME] [COUNT] [DONE]" + std::string(23, '\n') + "x", ""},
        TemplateCase{"TwentyFiveRows", "[NAME] [COUNT] [DONE]" + std::string(24, '\n') + "x",
                     "25 rows"}),
    [](const auto& p) { return std::string(p.param.name); });

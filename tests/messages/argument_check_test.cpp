// The compiler holds each text's directives to the arguments its description
// names, and points at the line of the first that does not fit.
#include <gtest/gtest.h>

#include "messages/compiler.h"
#include "messages/file_io.h"

using namespace board::messages;

namespace {

TEST(ArgumentCheck, RefusesDirectivesThatDoNotFitTheDescribedArguments) {
    struct Case {
        const char* source;
        const char* error;  // empty: compiles
    };
    const Case cases[] = {
        {"36 STATUS {\nWinner %s won %d %s\n} T Status: last winner, amount won, prize text\n",
         "q.msg:2: message 36: argument 2 is a text, %d expects a number"},
        {"# a comment\n\n38 PRICE {Price %s %d} T Price: price (number), unit (CREDITS or DAYS)\n",
         "q.msg:3: message 38: argument 2 is a text, %d expects a number"},
        {"38 PRICE {Price %5ld %-3s} T Price: price (number), unit (CREDITS or DAYS)\n", ""},
        {"38 PRICE {Price %s %s} T Price: price (number), unit\n", ""},
        {"40 DAYS {\n\nDays %u\n} T Days left: days left (number)\n", ""},
        {"40 DAYS {Days %i} T Days left: days left\n",
         "q.msg:1: message 40: argument 1 is a text, %i expects a number"},
        {"41 INIT {Initial %c} T First letter: the user-id\n",
         "q.msg:1: message 41: argument 1 is a text, %c expects a character code"},
        // Commas inside parentheses explain; they do not part arguments.
        {"20 CALLAW1 {%s %s %s} T Award: figure, amount (credits, days), unit\n", ""},
        {"20 CALLAW1 {%s %s %s\n%s} T Award: figure, amount (credits, days), unit\n",
         "q.msg:2: message 20: %s is directive 4, the description names 3 arguments"},
        {"24 ADVERT {Win %s!} T The advert (no arguments)\n",
         "q.msg:1: message 24: %s is directive 1, the description names 0 arguments"},
        // Fewer directives than arguments, escapes and what is not a directive.
        {"36 STATUS {%s 100%% %x %1$s %} T Status: winner, amount\n", ""},
        {"36 STATUS {%% %s} T Status: winner\n", ""},
        // A description that names no arguments is not checked.
        {"36 STATUS {%d %d %d} T The status\n", ""},
        {"36 STATUS {%d} T\n", ""},
        // Only texts take directives.
        {"12 OPT {%d} S A short text: nothing\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto compiled = compile_text(c.source, "q.msg");
        if (*c.error == '\0') {
            EXPECT_TRUE(compiled) << compiled.error();
        } else {
            ASSERT_FALSE(compiled);
            EXPECT_EQ(compiled.error(), c.error);
        }
    }
}

TEST(ArgumentCheck, TheInstallationsFileCompiles) {
    const auto text = read_file(QUENDRIL_SOURCE_DIR "/install/quendril.msg", MAX_SOURCE_SIZE);
    ASSERT_TRUE(text) << text.error();
    const auto compiled = compile_text(*text, "quendril.msg");
    EXPECT_TRUE(compiled) << compiled.error();
    // With a number asked of a text, it would not.
    std::string wrong = *text;
    const std::size_t at = wrong.find("Last winner  : ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t first = wrong.find("%s", at);
    wrong.replace(wrong.find("%s", first + 2), 2, "%d");
    const auto refused = compile_text(wrong, "quendril.msg");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(": message 36: argument 2 is a text, %d expects a number"),
              std::string::npos)
        << refused.error();
}

}  // namespace

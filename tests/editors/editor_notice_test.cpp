// Text from elsewhere while the sysop is in a form: it leaves the form's cells
// alone, the status line says that it waits, and it follows the form's end.
// A caller on another line, not in a form, has it at once.
#include "editor_fixture.h"
#include "server/daily_cleanup.h"
#include "virtual_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using editor_tests::Ending;
using editor_tests::SysopAtMenu;
using testing_support::VirtualScreen;

namespace {

struct Notice {
    const char* name;
    std::function<void(board::Board&)> send;
    const char* text;  // what the callers are shown
};

void PrintTo(const Notice& c, std::ostream* os) {
    *os << c.name;
}

class NoticeDuringForm : public ::testing::TestWithParam<Notice> {};

int rows_with(const VirtualScreen& screen, const std::string& text) {
    int n = 0;
    for (int r = 0; r < 24; ++r)
        n += screen.row(r).find(text) != std::string::npos;
    return n;
}

}  // namespace

TEST_P(NoticeDuringForm, WaitsForTheFormsEndAndLeavesItsCellsAlone) {
    const Notice& n = GetParam();
    SysopAtMenu s;
    s.t.add_user({"Bob"});
    s.t.logon(1, {"Bob"});
    s.t.take(1);
    VirtualScreen screen;
    screen.feed(s.open("2"));
    ASSERT_TRUE(s.t.board().in_form(0));
    const VirtualScreen before = screen;

    n.send(s.t.board());
    screen.feed(s.t.take(0));
    for (int r = 0; r < 23; ++r)
        EXPECT_EQ(screen.row(r), before.row(r)) << "row " << r;
    EXPECT_EQ(screen.row(23).rfind("Message waiting", 0), 0u) << screen.row(23);
    EXPECT_EQ(rows_with(screen, n.text), 0);
    EXPECT_FALSE(screen.scrolled());
    EXPECT_NE(s.t.take(1).find(n.text), std::string::npos) << "Bob, at no form, has it at once";

    // Keys still edit the form, and the note stays on the status line.
    s.set(7, "750");
    screen.feed(s.t.take(0));
    EXPECT_EQ(screen.text_at(1, 23, 8), "750     ");
    EXPECT_EQ(screen.row(23).rfind("Message waiting", 0), 0u) << screen.row(23);
    EXPECT_EQ(rows_with(screen, n.text), 0);

    s.end(Ending::Save);
    const std::string out = s.t.take(0);
    const std::size_t done = out.find("<28>"), text = out.find(n.text);
    ASSERT_NE(done, std::string::npos) << out;
    EXPECT_GT(text, done) << out;
    EXPECT_EQ(out.find(n.text, text + 1), std::string::npos) << "sent twice: " << out;
    screen.feed(out);
    EXPECT_EQ(rows_with(screen, n.text), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, NoticeDuringForm,
    ::testing::Values(Notice{"SysopBroadcast",
                             [](board::Board& b) { b.announce("The draw is tonight"); },
                             "*** The draw is tonight ***"},
                      Notice{"CleanupWarning",
                             [](board::Board& b) { b.announce(board::server::CLEANUP_WARNING); },
                             "five minutes"},
                      Notice{"ModuleOutputFromAnotherLine",
                             [](board::Board& b) {
                                 b.call(1, 0, [&] {
                                     b.hold_output(0, "Quick draw tonight!\r\n");
                                     b.hold_output(1, "Quick draw tonight!\r\n");
                                 });
                             },
                             "Quick draw tonight!"}),
    [](const auto& p) { return std::string(p.param.name); });

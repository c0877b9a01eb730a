// Password work that waits its turn behind other callers': the caller is told
// once that it waits (not over SSH, whose client just waits), is answered in
// its turn, is told the board is busy only when the work is refused, and a
// call that ends while its work waits drops it and leaves the guess lines.
#include "dialogue.h"
#include "text_count.h"

namespace {

using board::sessions::Session;
using board::sessions::SessionIo;
using dialogue_testing::Dialogue;
using dialogue_testing::FakeIo;
using testing_support::count_of;

const std::string kWait = "Many callers are logging on; please wait a moment.\r\n";
const std::string kBusy = "The board is busy, please call again in a minute.";

struct WaitingTurn : Dialogue {
    WaitingTurn() { add_with_password("Alice", "sesame-42"); }
    // A caller whose password work waits its turn.
    FakeIo& waiting_io() {
        ios.push_back(std::make_unique<FakeIo>());
        ios.back()->work = SessionIo::PasswordWork::waiting;
        ios.back()->hold_checks = true;
        return *ios.back();
    }
    std::vector<std::unique_ptr<FakeIo>> ios;
};

TEST_F(WaitingTurn, TheCallerIsToldOnceAndAnsweredInItsTurn) {
    struct Case {
        const char* how;
        bool outside;  // the front end asks for the logon (SSH)
        std::vector<std::string> lines;
        std::size_t told;
    };
    const Case cases[] = {
        {"typed logon", false, {"Alice", "sesame-42"}, 1},
        {"sign-up", false, {"NEW", "Bob", "open-sesame", "open-sesame"}, 1},
        {"SSH logon", true, {}, 0},
    };
    int line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        FakeIo& io = waiting_io();
        Session& s = c.outside ? open_outside(line++, io) : open(line++, io);
        if (c.outside) s.outside_password("Alice", "sesame-42");
        for (const std::string& text : c.lines)
            s.line(text);
        ASSERT_EQ(s.mode(), Session::Mode::waiting);
        // Waiting is quiet: the board's ticks and lines typed ahead tell it no more.
        s.tick();
        s.line("1");
        s.tick();
        EXPECT_EQ(count_of(io.sent, kWait), c.told) << io.sent;
        EXPECT_TRUE(io.answer_held());
        EXPECT_EQ(count_of(io.sent, kWait), c.told) << io.sent;
        EXPECT_EQ(count_of(io.sent, kBusy), 0u);
        if (c.outside) {
            EXPECT_EQ(io.answers, std::vector<bool>{true});
            s.terminal_ready();
        }
        // On, and what was typed ahead took the caller into the module.
        EXPECT_EQ(s.mode(), Session::Mode::in_module);
        s.hang_up();
    }
}

TEST_F(WaitingTurn, WorkRefusedPastTheLineEndsTheCallAsBusy) {
    const char* how[] = {"logon", "sign-up"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(how[i]);
        FakeIo& io = waiting_io();
        io.work = SessionIo::PasswordWork::refused;
        Session& s = open(i, io);
        const std::vector<std::string> lines =
            i == 0 ? std::vector<std::string>{"Alice", "x-42"}
                   : std::vector<std::string>{"NEW", "Bob", "open-1", "open-1"};
        for (const std::string& text : lines)
            s.line(text);
        EXPECT_EQ(count_of(io.sent, kBusy), 1u) << io.sent;
        EXPECT_EQ(count_of(io.sent, kWait), 0u);
        EXPECT_TRUE(io.disconnected);
        EXPECT_EQ(s.mode(), Session::Mode::closed);
    }
}

TEST_F(WaitingTurn, HangingUpWhileWaitingDropsTheWorkAndLeavesTheGuessLines) {
    FakeIo& first = waiting_io();
    Session& gone = open(0, first);
    gone.line("Alice");
    gone.line("sesame-42");
    ASSERT_EQ(first.held.size(), 1u);
    // A second try at the user-id from the same address waits behind it.
    FakeIo& second = waiting_io();
    Session& next = open(1, second);
    next.line("Alice");
    next.line("sesame-42");
    EXPECT_TRUE(second.held.empty());
    gone.hang_up();
    EXPECT_EQ(first.dropped, 1);
    EXPECT_TRUE(first.held.empty());
    // The first guess has left the lines: the second one's turn has come.
    next.tick();
    ASSERT_EQ(second.held.size(), 1u);
    EXPECT_TRUE(second.answer_held());
    EXPECT_EQ(next.mode(), Session::Mode::main_menu);
}

}  // namespace

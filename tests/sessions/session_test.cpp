// A caller's dialogue: sign-up, logon, the main menu, logoff.
#include "audit/audit.h"
#include "dialogue.h"

using board::sessions::Session;

namespace {

using dialogue_testing::Dialogue;
using dialogue_testing::FakeIo;

bool ends_with(const std::string& s, const std::string& tail) {
    // The size test must come first: with 3 characters in s and 9 in tail, the unsigned 3 - 9
    // would wrap to a huge position and compare() would throw std::out_of_range.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(Dialogue, SignUpThenPlayAndLogOff) {
    FakeIo io;
    Session& s = open(0, io);
    EXPECT_TRUE(ends_with(io.take(), "User-ID: "));
    // Lower case here, NEW in the other tests: the word is taken in either case.
    s.line("new");
    EXPECT_EQ(io.take(), "Choose a User-ID: ");
    s.line("Alice Smith");
    EXPECT_EQ(io.take(), "Choose a password: ");
    // Password mode has to come on with the first password prompt and be off again once the main
    // menu is reached, which is checked after the repeat.
    EXPECT_TRUE(io.password_mode);
    s.line("secret1");
    EXPECT_TRUE(ends_with(io.take(), "Repeat the password: "));
    s.line("secret1");
    EXPECT_EQ(s.mode(), Session::Mode::main_menu);
    EXPECT_FALSE(io.password_mode);
    EXPECT_TRUE(ends_with(io.take(), "Select: "));
    EXPECT_EQ(t.take(0), "<31 10000|Nothing Yet>");  // Lumbola's logon news
    EXPECT_EQ(t.credits("Alice Smith"), settings.new_user_credits);

    s.line("1");
    EXPECT_EQ(s.mode(), Session::Mode::in_module);
    EXPECT_NE(t.take(0).find("<36 "), std::string::npos);
    // The same letter does two things: inside the module it leads back to the main menu, and at
    // the main menu it ends the call.
    s.line("x");
    EXPECT_EQ(t.take(0), "<35>");
    EXPECT_EQ(s.mode(), Session::Mode::main_menu);
    s.line("X");
    EXPECT_TRUE(io.disconnected);
    EXPECT_EQ(t.take(0), "<33>");  // the logoff notice
    EXPECT_FALSE(t.board().channels().at(0).logged_on);
}

TEST_F(Dialogue, ModuleNameEntersAsWellAsItsNumber) {
    add_with_password("Alice", "pw12");
    FakeIo io;
    Session& s = open(0, io);
    s.line("Alice");
    s.line("pw12");
    s.line("lumbola");
    EXPECT_EQ(s.mode(), Session::Mode::in_module);
}

struct RefusedId {
    const char* id;
    const char* why;
};

class SignUpRefuses : public Dialogue, public ::testing::WithParamInterface<RefusedId> {};

TEST_P(SignUpRefuses, TheUserIdAndAsksAgain) {
    // Needed by the "taken" row alone; it differs from that row's id only in case, so the lookup
    // has to ignore case.
    add_with_password("Taken", "pw12");
    FakeIo io;
    Session& s = open(0, io);
    s.line("NEW");
    io.take();
    s.line(GetParam().id);
    const std::string out = io.take();
    EXPECT_NE(out.find(GetParam().why), std::string::npos) << out;
    EXPECT_TRUE(ends_with(out, "Choose a User-ID: "));
}

// The two length rows lie just outside the range: "ab" has 2 characters and the last id has 30.
// The row with an escape sequence makes sure that control characters can't get into a user-id.
INSTANTIATE_TEST_SUITE_P(Ids, SignUpRefuses,
                         ::testing::Values(RefusedId{"Counter", "reserved"},
                                           RefusedId{"nobody", "reserved"},
                                           RefusedId{"ab", "3 to 29"}, RefusedId{"taken", "taken"},
                                           RefusedId{"Evil\x1b[2J", "only letters"},
                                           RefusedId{"abcdefghijabcdefghijabcdefghij", "3 to 29"}));

TEST_F(Dialogue, DifferentPasswordsAreChosenAgain) {
    FakeIo io;
    Session& s = open(0, io);
    s.line("NEW");
    s.line("Bob");
    s.line("first1");
    io.take();
    // A mismatch goes back to the first password prompt, not to the choice of a user-id, so Bob
    // need not be typed again.
    s.line("second");
    EXPECT_TRUE(ends_with(io.take(), "Choose a password: "));
}

TEST_F(Dialogue, WrongPasswordsPastTheLimitDisconnectAndAreAudited) {
    add_with_password("Alice", "right");
    FakeIo io;
    Session& s = open(0, io);
    s.line("Alice");
    s.line("wrong1");
    EXPECT_TRUE(ends_with(io.take(), "User-ID: "));
    EXPECT_FALSE(io.disconnected);
    s.line("Alice");
    s.line("wrong2");
    // The second answer waits the quarter second the first failure earned.
    EXPECT_EQ(s.next_due_ms(), t.clock().now_ms() + 250);
    EXPECT_FALSE(io.disconnected);
    t.clock().advance_ms(250);
    // Moving the clock checks nothing by itself. tick() takes up the waiting password once it is
    // due, and this second failure reaches failed_logons, which is 2 here.
    s.tick();
    EXPECT_TRUE(io.disconnected);
    const auto details = t.audit_details();
    ASSERT_FALSE(details.empty());
    EXPECT_NE(details.back().find("2 failed logons"), std::string::npos);
    // Both guesses contain "wrong", so this fails if what the caller typed as a password turns up
    // in any audit detail.
    for (const auto& d : details)
        EXPECT_EQ(d.find("wrong"), std::string::npos);
}

TEST_F(Dialogue, UnknownUserIsRefusedLikeAWrongPassword) {
    FakeIo io;
    Session& s = open(0, io);
    s.line("Ghost");
    s.line("whatever");
    // The message doesn't say which of the two was wrong, and a password check is still asked for
    // although no account was found.
    EXPECT_NE(io.take().find("wrong user-id or password"), std::string::npos);
    // The throw-away hash is the password workers' to make, not the session's.
    EXPECT_EQ(io.checked_hashes, std::vector<std::string>{""});
}

struct ChosenPassword {
    std::size_t length;
    bool accepted;
};

class SignUpPassword : public Dialogue, public ::testing::WithParamInterface<ChosenPassword> {};

TEST_P(SignUpPassword, IsTakenWholeOrRefusedNeverCut) {
    FakeIo io;
    Session& s = open(0, io);
    s.line("NEW");
    s.line("Carol");
    io.take();
    const std::string password(GetParam().length, 'p');
    s.line(password);
    const std::string out = io.take();
    if (!GetParam().accepted) {
        EXPECT_NE(out.find("A password has 4 to 128 characters."), std::string::npos) << out;
        EXPECT_TRUE(ends_with(out, "Choose a password: "));
        return;
    }
    s.line(password);
    ASSERT_EQ(s.mode(), Session::Mode::main_menu);
    t.board().transaction([&] {
        const auto a = t.board().accounts().find("Carol");
        EXPECT_TRUE(board::accounts::verify_password(board::accounts::password_hash(*a), password));
    });
}

// Each limit is tried from both sides: 3 and 4 at the bottom, 128 and 129 at the top.
INSTANTIATE_TEST_SUITE_P(Lengths, SignUpPassword,
                         ::testing::Values(ChosenPassword{3, false}, ChosenPassword{4, true},
                                           ChosenPassword{128, true}, ChosenPassword{129, false},
                                           ChosenPassword{255, false}));

TEST_F(Dialogue, SignUpsFromOneAddressStopAtTheLimitEvenWhenTheyRace) {
    // Four callers from one address all start a sign-up before any finishes.
    std::vector<std::unique_ptr<FakeIo>> ios;
    std::vector<Session*> started;
    for (int line = 0; line < 4; ++line) {
        ios.push_back(std::make_unique<FakeIo>());
        started.push_back(&open(line, *ios.back()));
        started.back()->line("NEW");
        started.back()->line("Racer" + std::to_string(line));
        // "pw-0" has exactly 4 characters, the shortest password accepted. After this loop all
        // four callers stand at the repeat prompt with no sign-up counted yet, so the check at NEW
        // has let every one of them through.
        started.back()->line("pw-" + std::to_string(line));
    }
    for (int line = 0; line < 4; ++line)
        started[static_cast<std::size_t>(line)]->line("pw-" + std::to_string(line));
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(started[static_cast<std::size_t>(line)]->mode(), Session::Mode::main_menu);
    EXPECT_EQ(started[3]->mode(), Session::Mode::user_id);
    EXPECT_NE(ios[3]->take().find("no more sign-ups"), std::string::npos);
    EXPECT_FALSE(t.board().accounts().find("Racer3"));
    // Refused again at NEW, and audited once for both refusals.
    started[3]->line("NEW");
    EXPECT_EQ(started[3]->mode(), Session::Mode::user_id);
    std::size_t audited = 0;
    // The comparison adds 1 for each matching detail and 0 for the others.
    for (const auto& d : t.audit_details())
        audited += d.find("192.0.2.1: 3 sign-ups within the hour") != std::string::npos;
    EXPECT_EQ(audited, 1u);
    // From elsewhere a sign-up still works.
    ios.push_back(std::make_unique<FakeIo>());
    ios.back()->from = "198.51.100.7";
    Session& other = open(3, *ios.back());
    other.line("NEW");
    EXPECT_EQ(other.mode(), Session::Mode::choose_id);
}

TEST_F(Dialogue, AUserOnLineCannotLogOnAgain) {
    add_with_password("Alice", "pw12");
    FakeIo first, second;
    Session& a = open(0, first);
    a.line("Alice");
    a.line("pw12");
    ASSERT_EQ(a.mode(), Session::Mode::main_menu);
    Session& b = open(1, second);
    // The other spelling must lead to the same account, and the password is right, so being on
    // line already is the only ground for refusal.
    b.line("alice");
    b.line("pw12");
    EXPECT_NE(second.take().find("already on line"), std::string::npos);
    EXPECT_FALSE(t.board().channels().at(1).logged_on);
}

TEST_F(Dialogue, AnAccountWithoutPasswordCannotLogOn) {
    t.add_user({"NoPass"});
    FakeIo io;
    Session& s = open(0, io);
    s.line("NoPass");
    // An empty line is the guess that a missing password could most easily be mistaken for, and it
    // must not log the caller on.
    s.line("");
    EXPECT_NE(s.mode(), Session::Mode::main_menu);
}

TEST_F(Dialogue, HangingUpLogsTheCallerOff) {
    add_with_password("Alice", "pw12");
    FakeIo io;
    Session& s = open(0, io);
    s.line("Alice");
    s.line("pw12");
    s.hang_up();
    EXPECT_FALSE(t.board().channels().at(0).logged_on);
    // Without a typed logoff the line still has to become free, or the next caller could not be
    // given it.
    EXPECT_EQ(t.board().channels().channel_class(0), CLASS_FREE);
}

TEST_F(Dialogue, HowEveryCallEndsIsAudited) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // typed before the call ends
        const char* how;                 // what ended it; empty: the caller hung up
        const char* entry;               // the last entry; empty: none of the call
        // The last password's check is still under way when the call ends.
        bool held = false;
    };
    const Case cases[] = {
        {"time limit after a refusal",
         {"Alice", "wrong1"},
         "the time to log on ran out",
         "Logon failed  Line 0 (192.0.2.1): 1 failed logon, last as Alice; the time to log on "
         "ran out"},
        // The second password waits its turn: the call ended it unchecked.
        {"hang-up while a password waits",
         {"Alice", "wrong1", "Alice", "wrong2"},
         "",
         "Logon failed  Line 0 (192.0.2.1): 2 failed logons, last as Alice; the caller hung up"},
        {"a user-id that is nobody's",
         {"Mallory", "guess"},
         "",
         "Logon failed  Line 0 (192.0.2.1): 1 failed logon, last as an unknown user-id; the "
         "caller hung up"},
        {"no logon tried", {}, "the time to log on ran out", ""},
        // The answer to a check under way decides: a right password is no
        // failed logon, a wrong one is one still.
        {"hang-up while the right password is checked",
         {"Alice", "pw12"},
         "",
         "Logon unfinished  Line 0 (192.0.2.1): Alice, the password was right; the caller hung "
         "up during its check",
         true},
        {"time limit while the right password is checked",
         {"Alice", "pw12"},
         "the time to log on ran out",
         "Logon unfinished  Line 0 (192.0.2.1): Alice, the password was right; the time to log "
         "on ran out during its check",
         true},
        {"hang-up while a wrong password is checked",
         {"Alice", "wrong1"},
         "",
         "Logon failed  Line 0 (192.0.2.1): 1 failed logon, last as Alice; the caller hung up",
         true},
        {"idle after the logon",
         {"Alice", "pw12"},
         "idle too long",
         "Logoff  Line 0 (192.0.2.1): Alice, idle too long"},
    };
    add_with_password("Alice", "pw12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = t.audit_entries().size();
        FakeIo io;
        io.hold_checks = c.held;
        Session& s = open(0, io);
        for (const auto& line : c.lines)
            s.line(line);
        if (*c.how != '\0')
            s.hang_up(c.how);
        else
            s.hang_up();
        if (c.held) {
            // Nothing is written before the answer, which must still come.
            EXPECT_EQ(t.audit_entries().size(), before);
            EXPECT_TRUE(io.answer_held());
        }
        const auto entries = t.audit_entries();
        if (*c.entry == '\0') {
            EXPECT_EQ(entries.size(), before);
        } else {
            ASSERT_GT(entries.size(), before);
            EXPECT_EQ(entries.back().summary + "  " + entries.back().detail, c.entry);
        }
        sessions.clear();
        t.clock().advance_ms(60'000);  // past the wait the failures earned
    }
}

TEST_F(Dialogue, RefusedOutsideLogonsAreAnsweredNeverShownAndCountTowardsTheLimit) {
    add_with_password("Alice", "right");
    FakeIo io;
    Session& s = open_outside(0, io);
    s.outside_password("alice", "wrong");
    EXPECT_EQ(io.answers, std::vector<bool>{false});
    EXPECT_FALSE(io.disconnected);
    EXPECT_EQ(s.mode(), Session::Mode::user_id);
    t.clock().advance_ms(250);  // the wait the first failure earned
    s.outside_logon("Ghost");   // a key for nobody's user-id
    EXPECT_EQ(io.answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(io.disconnected);
    EXPECT_EQ(s.mode(), Session::Mode::closed);
    EXPECT_EQ(io.sent.find("Logon refused"), std::string::npos) << io.sent;
    const std::size_t entries = t.audit_entries().size();
    EXPECT_EQ(t.audit_details().back(),
              "Line 0 (192.0.2.1): 2 failed logons, last as an unknown user-id; disconnected");
    s.hang_up();  // the refusals are written down once
    EXPECT_EQ(t.audit_entries().size(), entries);
}

TEST_F(Dialogue, AnOutsideLogonWaitsForTheTerminalBeforeTheMenu) {
    add_with_password("Alice", "right");
    FakeIo io;
    Session& s = open_outside(0, io);
    s.outside_password("alice", "right");
    EXPECT_EQ(io.answers, std::vector<bool>{true});
    EXPECT_EQ(s.mode(), Session::Mode::main_menu);
    EXPECT_EQ(io.take().find("Select: "), std::string::npos);
    s.terminal_ready();
    EXPECT_TRUE(ends_with(io.take(), "Select: "));
    EXPECT_TRUE(io.raw);
    // Once on, the front end asks for no more logons.
    s.outside_password("alice", "right");
    EXPECT_EQ(io.answers, (std::vector<bool>{true, false}));
}

TEST_F(Dialogue, AKeyLogonIsRefusedDuringALockoutAndNotWrittenDownTwice) {
    add_with_password("Alice", "right");
    const int64_t now = t.clock().now_ms();
    for (int i = 0; i < guards.logons.lockout_failures(); ++i)
        guards.logons.answered(guards.logons.wait({"Alice", "192.0.2.1"}, now), false, now);
    FakeIo io;
    Session& s = open_outside(0, io);
    s.outside_logon("Alice");
    EXPECT_EQ(io.answers, std::vector<bool>{false});
    EXPECT_FALSE(t.board().channels().at(0).logged_on);
    const std::size_t entries = t.audit_entries().size();
    s.hang_up();  // the lockout's own entry holds this refusal
    EXPECT_EQ(t.audit_entries().size(), entries);
}

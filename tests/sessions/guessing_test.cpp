// Guessing across calls on the board's virtual clock: a guesser shuts out
// its own address, never the owner elsewhere; guesses side by side wait as
// long as guesses one after another; user-ids probed at sign-up count as
// failed logons and end the call.
#include "dialogue.h"
#include "text_count.h"

#include <algorithm>
#include <cstdio>

namespace {

using board::sessions::Session;
using dialogue_testing::Dialogue;
using dialogue_testing::FakeIo;

constexpr int kLines = 48;
const std::string kGuesser = "192.0.2.66";

using testing_support::count_of;

// Every test starts with Alice as a member with a known password. Nothing is answered by itself
// here: calls pile up guesses, and answer_all() or a loop like it moves the clock and hands the
// results out.
struct Guessing : Dialogue {
    Guessing() : Dialogue(kLines) { add_with_password("Alice", "sesame-42"); }

    // A new call on the next free line from `from`.
    Session& call(const std::string& from, bool outside = false) {
        // The io is set up before the session opens on it. With hold_checks set, a password check
        // stays in `held` until answer_held() releases it, which lets a test act while the check
        // is under way.
        ios.push_back(std::make_unique<FakeIo>());
        ios.back()->from = from;
        ios.back()->hold_checks = true;
        const int line = static_cast<int>(ios.size() - 1);
        EXPECT_LT(line, kLines);
        return outside ? open_outside(line, *ios.back()) : open(line, *ios.back());
    }
    // Only types the user-id and password. The guess is then still waiting for its turn or for its
    // check, so look at the outcome after answer_all().
    Session& guess(const std::string& from, const std::string& user, const std::string& password) {
        Session& s = call(from);
        s.line(user);
        s.line(password);
        return s;
    }
    // Runs the board's clock from one answer due to the next until nothing
    // waits; the time then.
    int64_t answer_all() {
        for (;;) {
            bool answered = false;
            // answer_held() stands first in the `||` so that it runs for every io even after one
            // has answered. An answer can set off more work, so the pass repeats until no check is
            // held.
            for (const auto& io : ios)
                answered = io->answer_held() || answered;
            if (answered) continue;
            std::optional<int64_t> due;
            // The clock goes only as far as the earliest turn of any session. Going further would
            // answer the later guesses late and spoil the times the tests measure.
            for (const auto& s : sessions)
                if (auto at = s->next_due_ms()) due = due ? std::min(*due, *at) : *at;
            if (!due) return t.clock().now_ms();
            // A turn that is already due leaves the clock alone, and the ticks below still let it
            // go ahead.
            if (*due > t.clock().now_ms()) t.clock().advance_ms(*due - t.clock().now_ms());
            for (const auto& s : sessions)
                s->tick();
        }
    }
    // One line per entry, with two spaces between summary and detail. The expected texts below
    // that span both, such as "Logons refused  address", rely on those two spaces.
    std::string audit() {
        std::string out;
        for (const auto& e : t.audit_entries())
            out += e.summary + "  " + e.detail + "\n";
        return out;
    }
    // The index is the line number, and ios.back() is the newest call. The pointers keep each
    // FakeIo in place while the vector grows, as open sessions go on using theirs.
    std::vector<std::unique_ptr<FakeIo>> ios;
};

// The parameter is the user-id guessed at. Alice is a member and Ghost is nobody, and the lockout
// must come out the same for both.
class LockedOutGuesser : public Guessing, public ::testing::WithParamInterface<std::string> {};

TEST_P(LockedOutGuesser, ShutsOutItsAddressNeverTheOwnerElsewhere) {
    const std::string user = GetParam();
    const int failures = guards.logons.lockout_failures();
    // Each guess is answered before the next is made, so the last of them reaches the threshold
    // exactly.
    for (int i = 0; i < failures; ++i) {
        guess(kGuesser, user, "guess-" + std::to_string(i));
        answer_all();
    }
    // Two entries: one for the address, one for the user-id from that address. A user-id that is
    // nobody's is audited as unknown, and the name typed must not show up anywhere.
    EXPECT_EQ(count_of(audit(), "Logons refused"), 2u) << audit();
    EXPECT_EQ(count_of(audit(), "address " + kGuesser + ": 10 failed logons, refused for 900 s"),
              1u)
        << audit();
    const std::string id = user == "Alice" ? "user-id Alice" : "an unknown user-id";
    EXPECT_EQ(count_of(audit(), id + " from " + kGuesser + ": 10 failed logons, refused for 900 s"),
              1u)
        << audit();
    EXPECT_EQ(audit().find("Ghost"), std::string::npos) << audit();

    struct Case {
        const char* how;
        std::string from;
        bool logs_on;
    };
    const Case cases[] = {
        {"typed", "198.51.100.7", true},
        {"password brought by SSH", "198.51.100.8", true},
        {"key", "198.51.100.9", true},
        {"typed", kGuesser, false},
        {"password brought by SSH", kGuesser, false},
        {"key", kGuesser, false},
    };
    // Alice's own logon is right in every case, so only the address decides. In the Ghost run she
    // has no failures at all and is still refused from the guesser's address, even with a key.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " from " + c.from);
        const std::string how = c.how;
        Session& s = call(c.from, how != "typed");
        if (how == "typed") {
            s.line("Alice");
            s.line("sesame-42");
        } else if (how == "key") {
            s.outside_logon("alice");
        } else {
            s.outside_password("alice", "sesame-42");
        }
        answer_all();
        EXPECT_EQ(s.mode() == Session::Mode::main_menu, c.logs_on) << ios.back()->sent;
        if (!c.logs_on && how == "typed") {
            EXPECT_NE(ios.back()->sent.find("too many failed logons"), std::string::npos);
        }
        s.hang_up();
    }
    // Nobody else gets in from the guesser's address either.
    add_with_password("Bob", "rosebud-7");
    guess(kGuesser, "Bob", "rosebud-7");
    answer_all();
    EXPECT_NE(ios.back()->sent.find("too many failed logons"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ids, LockedOutGuesser, ::testing::Values("Alice", "Ghost"));

// Hanging up while the password is checked: a wrong one still counts towards
// the lockout, and is a refused logon in the log; a right one is never a
// failed logon.
TEST_F(Guessing, AHangUpDuringTheCheckLeavesTheAnswerToCount) {
    const int failures = guards.logons.lockout_failures();
    // A call whose password is being checked when it hangs up; then the answer.
    auto hang_up_while_checked = [&](const std::string& from, const std::string& password) {
        Session& s = guess(from, "Alice", password);
        // Moves the clock to this call's turn and ticks until its check is held. Hanging up sooner
        // would only test a guess that was never checked.
        while (ios.back()->held.empty()) {  // it waits for its turn first
            const std::optional<int64_t> due = s.next_due_ms();
            ASSERT_TRUE(due) << ios.back()->sent;
            t.clock().advance_ms(std::max<int64_t>(*due - t.clock().now_ms(), 0));
            s.tick();
        }
        s.hang_up();
        answer_all();
    };
    ::testing::internal::CaptureStderr();
    // One more than the threshold, so if right passwords were counted after a hang-up the address
    // would be locked by now.
    for (int i = 0; i < failures + 1; ++i)
        hang_up_while_checked("198.51.100.7", "sesame-42");
    EXPECT_EQ(audit().find("Logon failed"), std::string::npos) << audit();
    EXPECT_EQ(count_of(audit(), "Logon unfinished  Line "), std::size_t(failures + 1)) << audit();
    EXPECT_FALSE(guards.logons.locked({"Alice", "198.51.100.7"}, t.clock().now_ms()));

    for (int i = 0; i < failures; ++i)
        hang_up_while_checked(kGuesser, "guess-" + std::to_string(i));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(log, "logon refused: "), std::size_t(failures)) << log;
    EXPECT_EQ(count_of(log, "logon refused: test from " + kGuesser +
                                ", user-id Alice: wrong user-id or password\n"),
              std::size_t(failures))
        << log;
    EXPECT_EQ(count_of(log, "logons locked: address " + kGuesser + ": 10 failed logons"), 1u)
        << log;
    // The guessed passwords themselves must not reach the log.
    EXPECT_EQ(log.find("guess-"), std::string::npos) << log;
    EXPECT_EQ(count_of(audit(), "Logon failed  Line "), std::size_t(failures)) << audit();
    EXPECT_EQ(count_of(audit(), "address " + kGuesser + ": 10 failed logons, refused for 900 s"),
              1u)
        << audit();
    // Asked for Bob, who has no failures, so it is the address that is locked and not just Alice
    // from there.
    EXPECT_TRUE(guards.logons.locked({"Bob", kGuesser}, t.clock().now_ms()));
    // The owner elsewhere still logs on.
    Session& alice = guess("198.51.100.7", "Alice", "sesame-42");
    answer_all();
    EXPECT_EQ(alice.mode(), Session::Mode::main_menu) << ios.back()->sent;
}

struct Crowd {
    std::string user;
    bool side_by_side;
};

class FortyGuesses : public Guessing, public ::testing::WithParamInterface<Crowd> {};

TEST_P(FortyGuesses, TakeAsLongSideBySideAsOneAfterAnother) {
    guards.logons.set_limits(100, 900'000);  // no lockout: every guess is checked
    const int64_t start = t.clock().now_ms();
    for (int i = 0; i < 40; ++i) {
        guess(kGuesser, GetParam().user, "guess-" + std::to_string(i));
        // In turn, each guess is answered before the next call opens. Side by side, all forty are
        // waiting when the clock first moves.
        if (!GetParam().side_by_side) answer_all();
    }
    // The first answer comes at once, five more after the doubling waits (7.75 s together), and
    // the other 34 eight seconds apart: 279.75 s in all.
    const int64_t took = answer_all() - start;
    std::printf("%s, %s: 40 guesses answered in %.2f s of the board's clock\n",
                GetParam().user.c_str(), GetParam().side_by_side ? "side by side" : "in turn",
                static_cast<double>(took) / 1000);
    // The answers come after a quarter second, a half, ... then eight
    // seconds apart, for a user-id that is nobody's as for Alice.
    EXPECT_EQ(took, 250 + 500 + 1000 + 2000 + 4000 + 34 * 8000);
    // The same words for Alice and Ghost, once per call, so the reply does not tell whether the
    // user-id exists.
    for (const auto& io : ios)
        EXPECT_EQ(count_of(io->sent, "wrong user-id or password"), 1u) << io->sent;
}

INSTANTIATE_TEST_SUITE_P(Ids, FortyGuesses,
                         ::testing::Values(Crowd{"Alice", true}, Crowd{"Alice", false},
                                           Crowd{"Ghost", true}, Crowd{"Ghost", false}));

TEST_F(Guessing, AGuesserFromManyAddressesIsSlowedAndTheOwnerStillLogsOn) {
    // Each address fails just once, so only the count for Alice's user-id grows.
    for (int i = 0; i < 20; ++i)
        guess("203.0.113." + std::to_string(i), "Alice", "guess-" + std::to_string(i));
    answer_all();
    // Slowed, not refused, and audited once.
    EXPECT_EQ(count_of(audit(), "Logons slowed  user-id Alice: 10 failed logons from several "
                                "addresses, answered up to 8 s apart"),
              1u)
        << audit();
    EXPECT_EQ(audit().find("Logons refused"), std::string::npos) << audit();
    // The clock stands at the last wrong answer, so the owner's logon from a fresh address waits
    // the full eight seconds.
    const int64_t asked = t.clock().now_ms();
    Session& alice = guess("198.51.100.7", "Alice", "sesame-42");
    answer_all();
    EXPECT_EQ(alice.mode(), Session::Mode::main_menu);
    EXPECT_EQ(t.clock().now_ms() - asked, 8000);  // the user-id's delay
}

TEST_F(Guessing, ACallProbingUserIdsAtSignUpIsEndedAndCountsAgainstItsAddress) {
    std::vector<std::string> members;
    for (int i = 0; i < 20; ++i) {
        members.push_back("Member" + std::to_string(i));
        add_with_password(members.back(), "pw-" + std::to_string(i));
    }
    // Taken after the members are added, so the one entry expected later is the call's own.
    const std::size_t before = t.audit_entries().size();
    Session& s = call(kGuesser);
    s.line("NEW");
    for (const auto& id : members)
        s.line(id);  // typed ahead while each waits its turn
    const int64_t took = answer_all();
    const std::string& seen = ios.back()->sent;
    std::printf("20 probes: %zu found taken in %.2f s of the board's clock\n",
                count_of(seen, "that user-id is taken"), static_cast<double>(took) / 1000);
    // Of the twenty typed ahead only the first five are answered. The call ends there and the rest
    // are dropped.
    EXPECT_EQ(count_of(seen, "that user-id is taken"), std::size_t(settings.taken_user_ids))
        << seen;
    EXPECT_NE(seen.find("Too many user-ids tried. Goodbye."), std::string::npos) << seen;
    EXPECT_TRUE(ios.back()->disconnected);
    EXPECT_EQ(s.mode(), Session::Mode::closed);
    EXPECT_EQ(took, 250 + 500 + 1000 + 2000);  // each taken answer earned the next one's wait
    s.hang_up();
    const auto entries = t.audit_entries();
    ASSERT_EQ(entries.size(), before + 1) << audit();
    EXPECT_EQ(entries.back().summary + "  " + entries.back().detail,
              "Sign-up ended  Line 0 (" + kGuesser +
                  "): 5 user-ids chosen were taken; disconnected");

    // Counted against the address as failed logons: five more, and it is shut out.
    for (int i = 0; i < 5; ++i) {
        Session& probe = call(kGuesser);
        probe.line("NEW");
        probe.line(members[static_cast<std::size_t>(i)]);
        answer_all();
    }
    EXPECT_EQ(count_of(audit(), "Logons refused  address " + kGuesser), 1u) << audit();
    Session& refused = call(kGuesser);
    refused.line("NEW");
    // NEW is turned down and the caller stays at the user-id prompt. A logon with Alice's right
    // password is refused from there as well.
    EXPECT_EQ(refused.mode(), Session::Mode::user_id);
    EXPECT_NE(ios.back()->sent.find("no more sign-ups"), std::string::npos);
    guess(kGuesser, "Alice", "sesame-42");
    answer_all();
    EXPECT_NE(ios.back()->sent.find("too many failed logons"), std::string::npos);
}

TEST_F(Guessing, AFreeUserIdAtSignUpGoesOnToThePassword) {
    Session& s = call("198.51.100.7");
    s.line("NEW");
    s.line("Carol");
    // No answer_all() is needed: the first user-id tried from a fresh address has no wait, and a
    // free one leaves no lockout or slowing in the audit.
    EXPECT_EQ(s.mode(), Session::Mode::choose_password);
    EXPECT_EQ(audit().find("Logons"), std::string::npos) << audit();
}

}  // namespace

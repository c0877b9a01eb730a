// Accounts made in a loop from one address, user-ids probed at sign-up,
// passwords too long to keep, and the order of the last words a caller reads.
#include "hostile_fixture.h"
#include "text_count.h"

namespace hostile {
namespace {

// Signs up `id` from `source`; the transcript once the board has answered.
std::string sign_up(int port, const std::string& source, const std::string& id) {
    // The source address matters to the caller of this function, as sign-ups are limited for each
    // address.
    Caller c(port, source);
    if (!c.expect("User-ID: ") || !c.send("NEW\r\n")) return "no User-ID prompt";
    // Either "Choose a User-ID: " or a refusal and the User-ID prompt again.
    if (!c.expect("User-ID: ")) return "no answer to NEW";
    // The longer prompt ends in "User-ID: ", so the wait above is met either way and only the
    // transcript tells which came. The steps inside go unchecked: if one fails, the returned text
    // lacks the "Welcome" that the case looks for.
    if (c.transcript().find("Choose a User-ID: ") != std::string::npos) {
        c.send(id + "\r\n");
        c.expect("Choose a password: ");
        c.send("pw-of-" + id + "\r\n");
        c.expect("Repeat the password: ");
        c.send("pw-of-" + id + "\r\n");
        c.expect("Select: ");
    }
    return c.transcript() + c.pending();
}

TEST_F(HostileTest, SignUpsInALoopStopAtTheLimitPerAddress) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(sign_up(board_.port(), "127.0.0.1", "Newbie" + std::to_string(i)).find("Welcome"),
                  std::string::npos);
    // Newbie0 to Newbie2 used up the address's allowance, so Newbie3 to Newbie5 must be turned
    // away, and `user show` must fail because no account was made.
    for (int i = 3; i < 6; ++i) {
        const std::string seen = sign_up(board_.port(), "127.0.0.1", "Newbie" + std::to_string(i));
        EXPECT_NE(seen.find("no more sign-ups"), std::string::npos) << seen;
        EXPECT_EQ(command({"user", "show", "Newbie" + std::to_string(i)}).status, 1);
    }
    // The limit belongs to the address and not to the whole board, so a second address can still
    // sign up.
    EXPECT_NE(sign_up(board_.port(), "127.0.0.2", "Elsewhere").find("Welcome"), std::string::npos);
    const std::string audit = command({"audit"}).out;
    std::size_t refusals = 0;
    for (std::size_t at = audit.find("Sign-up refused"); at != std::string::npos;
         at = audit.find("Sign-up refused", at + 1))
        ++refusals;
    // Three refusals leave a single entry, so a loop of sign-ups cannot fill the audit trail.
    EXPECT_EQ(refusals, 1u) << audit;
    expect_board_unharmed(kLogonChanges);
}

// One call asking for the members' user-ids at sign-up, twenty times over:
// a few answers, slowly, then the call is ended and written down once.
TEST_F(HostileTest, ProbingUserIdsAtSignUpEndsTheCall) {
    Caller c(board_.port());
    ASSERT_TRUE(c.expect("User-ID: ") && c.send("NEW\r\n") && c.expect("Choose a User-ID: "));
    std::string probes;
    for (int i = 0; i < 20; ++i)
        probes += (i % 2 == 0 ? kAlice : kBob) + "\r\n";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.send(probes));
    EXPECT_TRUE(c.closed_by_board()) << c.excerpt();
    const std::string& seen = c.transcript();
    EXPECT_EQ(testing_support::count_of(seen, "is taken"), 5u) << c.excerpt();
    EXPECT_NE(seen.find("Too many user-ids tried. Goodbye."), std::string::npos) << c.excerpt();
    // Each taken answer counted as a failed logon: a quarter second, a half,
    // ... 3.75 s in all (less a little: the board's clock counts whole
    // milliseconds, and this clock started after the board's).
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3700ms);
    const std::string audit = command({"audit"}).out;
    EXPECT_EQ(testing_support::count_of(audit, "Sign-up ended"), 1u) << audit;
    EXPECT_NE(audit.find("5 user-ids chosen were taken; disconnected"), std::string::npos) << audit;
    expect_board_unharmed();
}

// The parameter pairs the `user` verb with the length of the password given to it.
class LongPassword : public HostileTest,
                     public ::testing::WithParamInterface<std::pair<const char*, std::size_t>> {};

TEST_P(LongPassword, IsRefusedByTheSysopsCommandsNotCut) {
    const auto [verb, length] = GetParam();
    // "add" needs an id that is still free and "set" one that exists; the fixture made Bob but no
    // Carol.
    const std::string id = std::string(verb) == "add" ? "Carol" : kBob;
    const CommandOutput r =
        command({"user", verb, id, "--password-stdin"}, std::string(length, 'k') + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("password refused: a password has 4 to 128 characters"), std::string::npos)
        << r.err;
    // A refused "add" must leave no account behind, not even one without a password.
    if (std::string(verb) == "add") {
        EXPECT_EQ(command({"user", "show", id}).status, 1);
    }
    // Bob's password is the one he had.
    EXPECT_EQ(normal_visit(board_.port(), kBob, kBobPassword), "");
    // Bob's visit just above was a logon, so BBSUSR.DAT may differ by now, unlike in a case where
    // nobody got in.
    expect_board_unharmed(kLogonChanges);
}

// 129 is one character past the longest password allowed, 128, and catches a bound that is off by
// one; 300 lies well beyond it.
INSTANTIATE_TEST_SUITE_P(Hostile, LongPassword,
                         ::testing::Values(std::pair{"add", std::size_t{129}},
                                           std::pair{"add", std::size_t{300}},
                                           std::pair{"set", std::size_t{129}},
                                           std::pair{"set", std::size_t{300}}));

TEST_F(HostileTest, TheLogoffNoticeComesBeforeTheGoodbye) {
    Caller c(board_.port());
    log_on(c, kAlice, kAlicePassword);
    ASSERT_TRUE(c.send("X\r\n"));
    // Waiting for the hang-up first means the whole farewell has arrived before the order of its
    // two texts is compared.
    ASSERT_TRUE(c.closed_by_board()) << c.excerpt();
    const std::string& seen = c.transcript();
    const std::size_t notice = seen.find("Don't forget Lumbola next time");
    ASSERT_NE(notice, std::string::npos) << c.excerpt();
    EXPECT_LT(notice, seen.find("Goodbye!")) << c.excerpt();
    expect_board_unharmed(kLogonChanges);
}

}  // namespace
}  // namespace hostile

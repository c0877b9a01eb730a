// Guessing passwords, and the user-ids that are not to be had.
#include "hostile_fixture.h"

#include <strings.h>

namespace hostile {
namespace {

using testing_support::TempDir;

// The parameter is the user-id the guesses are made for: Alice is a member, Mallory is nobody.
class BadPasswords : public HostileTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadPasswords, PastTheLimitDisconnectAndAuditWithoutThePassword) {
    const std::string user = GetParam();
    const std::vector<std::string> guesses = {"guess-one-x", "guess-two-y", "guess-three-z"};
    Caller hostile(board_.port());
    // A refusal leads back to the User-ID prompt on the same connection, so each round begins
    // there. After the third the board says so and hangs up.
    for (const std::string& guess : guesses) {
        ASSERT_TRUE(hostile.expect("User-ID: ")) << hostile.excerpt();
        ASSERT_TRUE(hostile.send(user + "\r\n"));
        ASSERT_TRUE(hostile.expect("Password: ")) << hostile.excerpt();
        ASSERT_TRUE(hostile.send(guess + "\r\n"));
        ASSERT_TRUE(hostile.expect("Logon refused")) << hostile.excerpt();
    }
    EXPECT_TRUE(hostile.expect("Too many failed logons")) << hostile.excerpt();
    EXPECT_TRUE(hostile.closed_by_board()) << hostile.excerpt();

    // The printed trail covers only the last five entries, while AUDIT.LOG is read whole below, so
    // the searches in the file also reach what was written earlier.
    const CommandOutput audit = command({"audit", "--tail", "5"});
    // A user-id that is nobody's may be a password typed at the wrong prompt.
    const std::string last = user == kAlice ? user : "an unknown user-id";
    EXPECT_NE(audit.out.find("3 failed logons, last as " + last), std::string::npos) << audit.out;
    const std::string log = TempDir::read(board_.data_dir() / "AUDIT.LOG");
    // The database with what its write-ahead log holds of the latest calls.
    std::string db = TempDir::read(board_.data_dir() / "board.db");
    // The write-ahead log need not exist, and then board.db is searched alone. Where it does
    // exist, leaving it out would miss a guess that SQLite has not yet moved into the main file.
    if (const auto wal = board_.data_dir() / "board.db-wal"; std::filesystem::exists(wal))
        db += TempDir::read(wal);
    for (const std::string& guess : guesses) {
        EXPECT_EQ(audit.out.find(guess), std::string::npos) << guess << " in the audit trail";
        EXPECT_EQ(log.find(guess), std::string::npos) << guess << " in AUDIT.LOG";
        EXPECT_EQ(db.find(guess), std::string::npos) << guess << " in board.db";
        EXPECT_EQ(hostile.received().find(guess), std::string::npos) << guess << " echoed";
    }
    // Skipped for Alice, whose name the summary entry is expected to carry.
    if (user != kAlice) {
        EXPECT_EQ(audit.out.find(user), std::string::npos) << audit.out;
        EXPECT_EQ(log.find(user), std::string::npos) << "the unknown user-id in AUDIT.LOG";
    }
    // No logon succeeded here, so nothing is exempt: even BBSUSR.DAT must equal its first dump
    // after three failures.
    expect_board_unharmed();
}

INSTANTIATE_TEST_SUITE_P(Hostile, BadPasswords, ::testing::Values(kAlice, "Mallory"));

class ReservedId : public HostileTest, public ::testing::WithParamInterface<std::string> {};

// Tries the id on two connections, first as the name for a new account and then as an existing
// one.
TEST_P(ReservedId, IsRefusedAtSignUpAndAtLogon) {
    const std::string id = GetParam();
    Caller hostile(board_.port());
    ASSERT_TRUE(hostile.expect("User-ID: "));
    ASSERT_TRUE(hostile.send("NEW\r\n"));
    ASSERT_TRUE(hostile.expect("Choose a User-ID: "));
    ASSERT_TRUE(hostile.send(id + "\r\n"));
    EXPECT_TRUE(hostile.expect("Sorry, that user-id is reserved.")) << hostile.excerpt();
    // The question comes again, so a reserved id costs the caller one try and not the sign-up.
    EXPECT_TRUE(hostile.expect("Choose a User-ID: ")) << hostile.excerpt();
    hostile.close();

    Caller again(board_.port());
    ASSERT_TRUE(again.expect("User-ID: "));
    ASSERT_TRUE(again.send(id + "\r\n"));
    // Case is ignored, so "NEW" and "nEw" both take this branch, and the four spellings of Counter
    // and Nobody take the other.
    if (strcasecmp(id.c_str(), "NEW") == 0) {
        // NEW is the word that starts a sign-up, never a user-id to log on with.
        EXPECT_TRUE(again.expect("Choose a User-ID: ")) << again.excerpt();
    } else {
        // The password is still asked for and the refusal has the wording of any wrong password,
        // so the answer does not tell that the id is reserved.
        ASSERT_TRUE(again.expect("Password: "));
        ASSERT_TRUE(again.send("anything\r\n"));
        EXPECT_TRUE(again.expect("Logon refused:\x1b[0m wrong user-id or password"))
            << again.excerpt();
    }
    again.close();
    expect_board_unharmed();
}

INSTANTIATE_TEST_SUITE_P(Hostile, ReservedId,
                         ::testing::Values("Counter", "counter", "Nobody", "NOBODY", "NEW", "nEw"));

}  // namespace
}  // namespace hostile

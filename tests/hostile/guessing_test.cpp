// Eight connections guessing one user-id's password as fast as the board
// answers: the board slows the guesser and then shuts its address out for a
// while, and serves other callers meanwhile, the owner of that user-id too.
#include "hostile_fixture.h"
#include "text_count.h"

#include <atomic>
#include <thread>
#include <vector>

namespace hostile {
namespace {

using testing_support::TempDir;

constexpr int kLockoutFailures = 5;
constexpr auto kLockout = 8s;
constexpr auto kAttack = 4s;  // shorter than the lockout: one lockout's worth of guesses
const std::string kWrong = "wrong user-id or password";
const std::string kLocked = "too many failed logons";

using testing_support::count_of;

// The reason of the last refusal in a caller's transcript.
std::string last_reason(const std::string& transcript) {
    const std::string mark = "Logon refused:\x1b[0m ";
    const std::size_t from = transcript.rfind(mark) + mark.size();
    return transcript.substr(from, transcript.find("\r\n", from) - from);
}

struct Tally {
    using Clock = std::chrono::steady_clock;
    std::atomic<int> checked{0};  // answered as a wrong password: the guess was tried
    std::atomic<int> locked{0};   // refused without trying the guess
    // When a refusal first said the address was locked out: the lockout had
    // begun by then, however slow the machine.
    std::atomic<Clock::rep> first_locked{Clock::time_point::max().time_since_epoch().count()};

    void saw_lockout() {
        ++locked;
        Clock::rep now = Clock::now().time_since_epoch().count();
        Clock::rep seen = first_locked.load();
        while (now < seen && !first_locked.compare_exchange_weak(seen, now)) {
        }
    }
    Clock::time_point lockout_seen() const {
        return Clock::time_point(Clock::duration(first_locked.load()));
    }
};

// One connection guessing until the time is up, calling again whenever the
// board hangs up on it.
void guess(int port, const std::string& user, std::chrono::steady_clock::time_point until,
           Tally& tally) {
    for (int n = 0; std::chrono::steady_clock::now() < until;) {
        Caller c(port);
        while (std::chrono::steady_clock::now() < until && c.expect("User-ID: ", 2s)) {
            if (!c.send(user + "\r\n") || !c.expect("Password: ", 2s)) break;
            if (!c.send("guess-" + std::to_string(n++) + "\r\n")) break;
            if (!c.expect("Logon refused:\x1b[0m ", 10s) || !c.expect("\r\n", 2s)) break;
            const std::string why = last_reason(c.transcript());
            if (why == kWrong) ++tally.checked;
            if (why.find(kLocked) != std::string::npos) tally.saw_lockout();
        }
    }
}

class Guessing : public HostileTest, public ::testing::WithParamInterface<std::string> {
    void configure() override {
        board_.set_option("logon_lockout_failures", std::to_string(kLockoutFailures));
        board_.set_option("logon_lockout_seconds", std::to_string(kLockout / 1s));
    }
};

TEST_P(Guessing, EightConnectionsAreSlowedThenShutOutOnceOthersStillServed) {
    const std::string user = GetParam();
    Tally tally;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> guessers;
    for (int i = 0; i < 8; ++i)
        guessers.emplace_back(guess, board_.port(), user, started + kAttack, std::ref(tally));
    // Another caller, from another address, is served at its usual pace.
    std::this_thread::sleep_for(1s);
    const auto visit = std::chrono::steady_clock::now();
    EXPECT_EQ(normal_visit(board_.port(), kBob, kBobPassword, "127.0.0.2"), "");
    // Slowed by the attack, Bob would wait out a lockout (8 s) or be refused:
    // a busy machine's hash and round trips stay well below that.
    EXPECT_LT(std::chrono::steady_clock::now() - visit, 4s) << "Bob was slowed";
    for (auto& g : guessers)
        g.join();
    const double seconds = std::chrono::duration<double>(kAttack).count();
    std::printf("%s: %d guesses tried in %.0f s (%.1f/s), %d refused unread\n", user.c_str(),
                tally.checked.load(), seconds, tally.checked / seconds, tally.locked.load());
    EXPECT_LE(tally.checked, kLockoutFailures);
    EXPECT_GT(tally.locked, 0);

    // The user-id from that address and the address are each audited once,
    // the guesses not at all, and an id that is nobody's not by its text.
    const std::string audit = command({"audit"}).out;
    EXPECT_EQ(count_of(audit, "Logons refused"), 2u) << audit;
    EXPECT_EQ(count_of(audit, "address 127.0.0.1"), 1u) << audit;
    EXPECT_LE(count_of(audit, "Logon failed"), std::size_t{kLockoutFailures}) << audit;
    if (user == kAlice) {
        EXPECT_EQ(count_of(audit, "user-id Alice from 127.0.0.1: 5 failed logons"), 1u) << audit;
    } else {
        EXPECT_EQ(audit.find(user), std::string::npos) << audit;
        EXPECT_EQ(TempDir::read(board_.data_dir() / "AUDIT.LOG").find(user), std::string::npos);
    }

    // The right password is refused from the guessers' address while the
    // lockout lasts, works from elsewhere meanwhile, and works from there after.
    Caller alice(board_.port());
    ASSERT_TRUE(alice.expect("User-ID: "));
    ASSERT_TRUE(alice.send(kAlice + "\r\n") && alice.expect("Password: "));
    ASSERT_TRUE(alice.send(kAlicePassword + "\r\n"));
    EXPECT_TRUE(alice.expect(kLocked)) << alice.excerpt();
    alice.close();
    EXPECT_EQ(normal_visit(board_.port(), kAlice, kAlicePassword, "127.0.0.2"), "");
    // The lockout began before the guessers were first told of it.
    if (tally.locked > 0) std::this_thread::sleep_until(tally.lockout_seen() + kLockout + 500ms);
    expect_board_unharmed(kLogonChanges);
}

INSTANTIATE_TEST_SUITE_P(Hostile, Guessing, ::testing::Values(kAlice, "Mallory"));

}  // namespace
}  // namespace hostile

// The events a sysop watches, in the real server's standard error as the
// journal keeps it: a line each, stamped with the wall clock while the
// board's calendar runs scaled, the refused logons of every front end with
// the caller's address and never a password, and the shipped fail2ban filter
// matching exactly those.
#include "board_process.h"
#include "ssh_client.h"
#include "telnet_client.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// Both the fixture and the sysop case add this account. The expected log lines spell out "Alice"
// themselves, so a new name here has to be changed there too.
constexpr const char* kUser = "Alice";
constexpr const char* kPassword = "sesame-42";

// The lines holding `part`.
std::vector<std::string> lines_with(const std::string& log, const std::string& part) {
    std::vector<std::string> found;
    // A line is taken once however often it holds the text, so the size of the result is a count
    // of events.
    for (const std::string& line : lines_of(log))
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// A call on one front end from `source`; `right`: it reaches the main menu
// and logs off, else its one logon is refused.
struct Call {
    // make_call() compares this with "telnet" and "web"; anything else goes out over ssh.
    const char* front_end;
    const char* source;
    const char* user;
    // The wrong passwords share the beginning "typed-secret", so one search of the log covers them
    // all.
    const char* password;
    bool right;
};

// Right and refused logons on every front end, each refused one from an
// address of its own; the right ones all come from 127.0.0.1.
const std::vector<Call> kCalls = {
    {"telnet", "127.0.0.1", kUser, kPassword, true},
    {"telnet", "127.0.0.2", "Nobody", "typed-secret-1", false},
    {"telnet", "127.0.0.3", kUser, "typed-secret-2", false},
    {"ssh", "127.0.0.1", kUser, kPassword, true},
    {"ssh", "127.0.0.4", kUser, "typed-secret-3", false},
    {"web", "127.0.0.1", kUser, kPassword, true},
    {"web", "127.0.0.5", "Nobody", "typed-secret-4", false},
};

// Telnet and web callers get the same prompts, so one template serves both client types. It needs
// only expect(), send_line() and excerpt() of them.
template <class Client>::testing::AssertionResult typed_logon(Client& c, const Call& call) {
    if (!c.expect("User-ID: ") || !c.send_line(call.user) || !c.expect("Password: ") ||
        !c.send_line(call.password))
        return ::testing::AssertionFailure() << "no logon prompts: " << c.excerpt();
    const char* answer = call.right ? "Select: " : "Logon refused";
    if (!c.expect(answer)) return ::testing::AssertionFailure() << "no " << answer << c.excerpt();
    // The right caller is followed to the goodbye because the log is expected to hold a logoff for
    // it. A refused caller types nothing more, which keeps it at one refusal.
    if (call.right && !(c.send_line("X") && c.expect("Goodbye!")))
        return ::testing::AssertionFailure() << "no goodbye: " << c.excerpt();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult make_call(BoardProcess& board, const Call& call) {
    // Held as a std::string so that == compares the text and not two pointers.
    const std::string front_end = call.front_end;
    if (front_end == "telnet") {
        TelnetClient c;
        // The source has to be set before connect(), since a connection's own address is fixed
        // once it is made.
        c.set_source(call.source);
        if (!c.connect(board.port())) return ::testing::AssertionFailure() << "no connection";
        return typed_logon(c, call);
    }
    if (front_end == "web") {
        WsClient c;
        if (!c.connect(board.web_port(), std::nullopt, call.source) || !c.send_size(80, 24))
            return ::testing::AssertionFailure() << "no connection";
        return typed_logon(c, call);
    }
    // Over ssh the user and password go along with the call instead of being typed at the board's
    // prompts, so typed_logon() has no part in it.
    SshCall s;
    s.port = board.ssh_port();
    s.user = call.user;
    s.password = call.password;
    s.source = call.source;
    // Both ssh calls share a host key file in the board's folder, which keeps the tester's own out
    // of the run.
    s.known_hosts = board.folder() / "known_hosts";
    s.accept_new_host = true;
    SshClient c;
    if (!c.start(s)) return ::testing::AssertionFailure() << "ssh did not start";
    if (!call.right) {
        // sshpass gives up when asked again: the one password was refused.
        if (c.wait_exit(30s) != 5) return ::testing::AssertionFailure() << c.transcript();
        return ::testing::AssertionSuccess();
    }
    if (!(c.expect("Select: ") && c.send("X\r") && c.expect("Goodbye!")))
        return ::testing::AssertionFailure() << c.transcript();
    // Waits for the client to end before the next call is made; its exit status is not looked at.
    c.wait_exit();
    return ::testing::AssertionSuccess();
}

// The stamp after "quendril-board: ", in UTC (the board runs with TZ=UTC).
std::optional<std::time_t> stamp_of(const std::string& line) {
    // Zeroed because sscanf fills six fields only, and timegm() is handed the whole struct.
    std::tm t{};
    int offset = -1;
    // All seven numbers must be read and the offset must be zero: "+0000" passes, "+0100" reads as
    // 100 and gives nullopt, and "-0000" stops at the sign with six. %d reads decimal, so "08" is
    // 8 and not a broken octal number.
    if (std::sscanf(line.c_str(), "quendril-board: %4d-%2d-%2dT%2d:%2d:%2d+%4d", &t.tm_year,
                    &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &offset) != 7 ||
        offset != 0)
        return std::nullopt;
    // struct tm counts years from 1900 and months from 0: a stamp of 2024-03 becomes year 124,
    // month 2.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm() takes the fields as UTC; mktime() would shift them by the time zone of the test
    // process, which need not be the board's.
    return timegm(&t);
}

// One board, its calendar an hour a second, called on every front end; its
// standard error for the cases.
class WatchedEvents : public ::testing::Test {
  protected:
    // Runs once before the first case. The calls are made here and the cases only examine what
    // they left behind, so no case may depend on another having run. An ASSERT that fails returns
    // at once, leaving log_ empty.
    static void SetUpTestSuite() {
        // TZ=UTC gives the stamps the zero offset that stamp_of() insists on.
        board_ = new BoardProcess("quendril-watched", {"TZ=UTC"});
        ASSERT_EQ(board_->command({"init"}).status, 0);
        ASSERT_EQ(
            board_
                ->command({"user", "add", kUser, "--password-stdin"}, kPassword + std::string("\n"))
                .status,
            0);
        // Both front ends are asked for before start(); make_call() then takes their ports from
        // the board.
        board_->serve_ssh();
        board_->serve_web();
        // Read before the start, as stopped_ is read after the stop, so that the two enclose each
        // stamp the server writes.
        started_ = std::time(nullptr);
        std::string error;
        // 3600 board seconds pass in each real one, so 24 seconds of the run are a whole day on
        // its calendar.
        ASSERT_TRUE(board_->start({"--time-scale", "3600"}, error)) << error;
        for (const Call& call : kCalls) {
            SCOPED_TRACE(std::string(call.front_end) + " from " + call.source);
            ASSERT_TRUE(make_call(*board_, call));
        }
        ASSERT_TRUE(board_->stop(error)) << error;
        stopped_ = std::time(nullptr);
        // Read after the stop, so that the line about shutting down is in it.
        log_ = board_->server_log();
    }
    static void TearDownTestSuite() {
        // The board has to last until the final case, because the fail2ban cases put their files
        // in its folder.
        delete board_;
        board_ = nullptr;
    }

    // Static because googletest makes a new fixture object for each case, while the board and its
    // log are shared by them all.
    static BoardProcess* board_;
    static std::string log_;
    static std::time_t started_, stopped_;
};

BoardProcess* WatchedEvents::board_ = nullptr;
std::string WatchedEvents::log_;
std::time_t WatchedEvents::started_ = 0;
std::time_t WatchedEvents::stopped_ = 0;

TEST_F(WatchedEvents, EachLogonLogoffAndRefusalIsALineNamingFrontEndAndAddress) {
    // Each text is mapped to the number of lines that must hold it. The endings "line " leave the
    // line number open. The bare "logon refused: " has to come to 4, the refused entries of
    // kCalls, so a refusal in some other wording would be noticed; "logon: " does not occur in it.
    const std::map<std::string, std::size_t> expected = {
        {"logon: Alice on telnet from 127.0.0.1, line ", 1},
        {"logoff: Alice on telnet from 127.0.0.1, line ", 1},
        {"logon: Alice on ssh from 127.0.0.1, line ", 1},
        {"logoff: Alice on ssh from 127.0.0.1, line ", 1},
        {"logon: Alice on web from 127.0.0.1, line ", 1},
        {"logoff: Alice on web from 127.0.0.1, line ", 1},
        // A user-id that is nobody's is not named: it may be a password.
        {"logon refused: telnet from 127.0.0.2: wrong user-id or password", 1},
        {"logon refused: telnet from 127.0.0.3, user-id Alice: wrong user-id or password", 1},
        {"logon refused: ssh from 127.0.0.4, user-id Alice: wrong user-id or password", 1},
        {"logon refused: web from 127.0.0.5: wrong user-id or password", 1},
        {"logon refused: ", 4},
        {" serving ", 1},
        {" shutting down", 1},
    };
    for (const auto& [part, count] : expected)
        EXPECT_EQ(lines_with(log_, part).size(), count) << part << "\n" << log_;
    // "Nobody" is typed as a user-id on telnet and web, and must not turn up even in the lines of
    // those refusals.
    for (const char* never : {"typed-secret", "Nobody"})
        EXPECT_EQ(log_.find(never), std::string::npos) << never << "\n" << log_;
}

TEST_F(WatchedEvents, EachIsStampedWithTheWallClockNotTheBoardsScaledOne) {
    // A minute or more of the run is days on the board's calendar.
    for (const char* part :
         {" serving ", "logon: ", "logon refused: ", "logoff: ", "shutting down"})
        for (const std::string& line : lines_with(log_, part)) {
            const std::optional<std::time_t> at = stamp_of(line);
            ASSERT_TRUE(at) << "no stamp: " << line;
            // Stamps are whole seconds, hence a second's slack at either end. On the scaled
            // calendar an event ten seconds into the run would be stamped ten hours on, far past
            // the upper bound.
            EXPECT_GE(*at, started_ - 1) << line;
            EXPECT_LE(*at, stopped_ + 1) << line;
        }
}

TEST_F(WatchedEvents, TheFail2banFilterMatchesEveryRefusedLogonAndNoOther) {
    if (std::system("command -v fail2ban-regex >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "fail2ban-regex is missing (Debian's fail2ban package): the filter is "
                        "not checked";
    const fs::path log = board_->folder() / "board.log";
    const fs::path out = board_->folder() / "matched";
    TempDir::write(log, log_);
    const std::string filter =
        std::string(QUENDRIL_INSTALL_FILES) + "/fail2ban/filter.d/quendril-board.conf";
    // With "-o ip" the tool prints the address of each match on a line of its own. Its error
    // output goes to the same file, so a complaint would become an extra entry in the map and fail
    // the comparison.
    const std::string run = "fail2ban-regex --raw -o ip '" + log.string() + "' '" + filter +
                            "' >'" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << TempDir::read(out);
    std::map<std::string, int> matched;
    for (const std::string& line : lines_of(TempDir::read(out)))
        ++matched[line];
    // Each refused logon's address once (each made one refused logon), and
    // the right logons' address never.
    std::map<std::string, int> refused;
    for (const Call& call : kCalls)
        if (!call.right) ++refused[call.source];
    EXPECT_EQ(matched, refused) << TempDir::read(out) << "\n" << log_;
}

TEST_F(WatchedEvents, TheJailIsOneFail2banTakes) {
    if (std::system("command -v fail2ban-client >/dev/null 2>&1") != 0 ||
        !fs::is_directory("/etc/fail2ban"))
        GTEST_SKIP() << "fail2ban is missing (Debian's fail2ban package): the jail is not checked";
    // The system's configuration with the board's filter and jail alone.
    const fs::path config = board_->folder() / "fail2ban";
    // Works on a copy, so the system's own configuration stays as it is.
    fs::copy("/etc/fail2ban", config, fs::copy_options::recursive);
    // Drops the jails the system adds in jail.d, so that the shipped ones are the only ones there;
    // the copy below makes the directory anew.
    fs::remove_all(config / "jail.d");
    const fs::path shipped = fs::path(QUENDRIL_INSTALL_FILES) / "fail2ban";
    fs::copy(shipped / "jail.d", config / "jail.d", fs::copy_options::recursive);
    // The system may already have this filter installed, and without overwrite_existing the copy
    // would throw on finding it.
    fs::copy(shipped / "filter.d" / "quendril-board.conf", config / "filter.d",
             fs::copy_options::overwrite_existing);
    const fs::path out = board_->folder() / "dumped";
    // "-d" prints the configuration as fail2ban parsed it and starts no server, so the case checks
    // the jail without banning anybody.
    const std::string run =
        "fail2ban-client -c '" + config.string() + "' -d >'" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << TempDir::read(out);
    const std::string dumped = TempDir::read(out);
    for (const char* part :
         {"['add', 'quendril-board', 'systemd']",
          "'addjournalmatch', '_SYSTEMD_UNIT=quendril-board.service'", "'addfailregex', '^"})
        EXPECT_NE(dumped.find(part), std::string::npos) << part << "\n" << dumped;
}

}  // namespace

// A telnet caller from `source` who types each step's text (none: nullptr)
// after its prompt.
::testing::AssertionResult
telnet_dialogue(BoardProcess& board, const char* source,
                const std::vector<std::pair<const char*, const char*>>& steps) {
    TelnetClient c;
    c.set_source(source);
    if (!c.connect(board.port())) return ::testing::AssertionFailure() << "no connection";
    // Each text waits for its prompt, and the first step that fails ends the call and is named in
    // the failure. A nullptr step only waits, which suits a last message after which nothing is
    // typed.
    for (const auto& [prompt, typed] : steps)
        if (!c.expect(prompt) || (typed != nullptr && !c.send_line(typed)))
            return ::testing::AssertionFailure() << "at " << prompt << ": " << c.excerpt();
    return ::testing::AssertionSuccess();
}

// Lockouts, sign-ups and the refused one, and the sysop's reload, backup and
// cleanup (with what the module audits of it): a line each.
TEST(WatchedSysopEvents, LockoutsSignupsReloadsBackupsAndTheCleanupAreALineEach) {
    BoardProcess board("quendril-sysop-events", {"TZ=UTC"});
    ASSERT_EQ(board.command({"init"}).status, 0);
    ASSERT_EQ(
        board.command({"user", "add", kUser, "--password-stdin"}, kPassword + std::string("\n"))
            .status,
        0);
    // The limits are set as low as the case allows, and before the start: two wrong passwords
    // lock, a second sign-up within the hour is refused, and one caller fills the board.
    board.set_option("logon_lockout_failures", "2");
    board.set_option("signups_per_hour", "1");
    board.set_option("lines", "1");
    std::string error;
    ASSERT_TRUE(board.start({}, error)) << error;
    // Two wrong passwords reach the limit of 2 and are expected to give two lines, one for the
    // user-id and one for the address.
    ASSERT_TRUE(telnet_dialogue(board, "127.0.0.6",
                                {{"User-ID: ", kUser},
                                 {"Password: ", "typed-secret-5"},
                                 {"User-ID: ", kUser},
                                 {"Password: ", "typed-secret-6"},
                                 {"User-ID: ", "X"}}));
    ASSERT_TRUE(telnet_dialogue(board, "127.0.0.7",
                                {{"User-ID: ", "NEW"},
                                 {"Choose a User-ID: ", "Carol"},
                                 {"Choose a password: ", "typed-secret-7"},
                                 {"Repeat the password: ", "typed-secret-7"},
                                 {"Select: ", "X"}}));
    ASSERT_TRUE(telnet_dialogue(board, "127.0.0.7",
                                {{"User-ID: ", "NEW"},
                                 {"no more sign-ups from where you call", nullptr},
                                 {"User-ID: ", "X"}}));
    // Alice holds the one line: Carol, logging on after her, finds none.
    TelnetClient holder;
    ASSERT_TRUE(holder.connect(board.port()));
    ASSERT_TRUE(holder.expect("User-ID: ") && holder.send_line(kUser) &&
                holder.expect("Password: ") && holder.send_line(kPassword) &&
                holder.expect("Select: "))
        << holder.excerpt();
    // Carol gives her right password, so it is the full board that turns her away, and the log
    // line can name her.
    ASSERT_TRUE(telnet_dialogue(board, "127.0.0.8",
                                {{"User-ID: ", "Carol"},
                                 {"Password: ", "typed-secret-7"},
                                 {"All lines are busy", nullptr}}));
    const fs::path copy = board.folder() / "copy";
    // The first entry spells out its type so that the braces are deduced as a list of string
    // vectors. The commands run while the server is up, since its log has to show them.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"reload"}, {"backup", copy.string()}, {"cleanup", "--yes"}}) {
        const CommandResult r = board.command(command);
        ASSERT_EQ(r.status, 0) << command[0] << ": " << r.err;
    }
    ASSERT_TRUE(board.stop(error)) << error;
    const std::string log = board.server_log();
    for (const std::string& part :
         {std::string("logons locked: user-id Alice from 127.0.0.6: 2 failed logons, refused for "),
          std::string("logons locked: address 127.0.0.6: 2 failed logons, refused for "),
          std::string("sign-up: Carol on telnet from 127.0.0.7"),
          std::string("sign-up refused: address 127.0.0.7: 1 sign-ups within the hour"),
          std::string("telnet from 127.0.0.8 refused: all lines are busy, for user-id Carol"),
          std::string("reload: nothing changed"),
          "backup into " + copy.string() + ", asked for by the sysop",
          std::string("daily cleanup: on demand by the sysop"),
          std::string("daily cleanup: People in LM Raffle: There are 0 people in this Raffle")}) {
        const std::vector<std::string> found = lines_with(log, part);
        // Exactly one line is asked for, which also makes front() below valid.
        ASSERT_EQ(found.size(), 1u) << part << "\n" << log;
        EXPECT_TRUE(stamp_of(found.front())) << found.front();
    }
    // This covers accepted passwords too: "typed-secret-7" is the one Carol signed up and logged
    // on with.
    EXPECT_EQ(log.find("typed-secret"), std::string::npos) << log;
}

// Every sysop action and every call in the audit trail, read back with
// `audit` and its --since, --grep, --tail and --follow, the server running.
#include "hostile_fixture.h"
#include "lumbola_version.h"
#include "temp_dir.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostile {

namespace {

using testing_support::TempDir;

// Runs sysop commands and whole calls against a board and checks the audit entries they leave.
// added_by notes the length of the audit listing, runs an action and returns what was appended;
// holds then matches the start of an entry, and joined prints the lot when a check fails. The
// tests of start and stop, of the filters and of --follow read the audit output directly instead.
// All of them rest on lines_of, or on a plain text search, and lines_of drops a last line that has
// no newline.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

class AuditTrail : public HostileTest {
  protected:
    // The entries an action added, each as "Summary  detail".
    template <class Action> std::vector<std::string> added_by(Action action) {
        // The count taken before the action is also the index of the first new entry, so this
        // relies on the listing running from oldest to newest: with 7 lines before and 9 after,
        // entries 7 and 8 are returned.
        const std::size_t before = lines_of(command({"audit"}).out).size();
        action();
        std::vector<std::string> added;
        // An entry may show up a little after the action returns, so the listing is read again up
        // to 200 times, 20 ms apart. The first listing with something new ends the wait, so an
        // action that adds several entries must itself wait for the last. If nothing comes, the
        // result is empty and the caller's check fails.
        for (int i = 0; i < 200 && added.empty(); ++i) {
            const auto now = lines_of(command({"audit"}).out);
            for (std::size_t n = before; n < now.size(); ++n)
                added.push_back(now[n].substr(21));  // after the time stamp
            if (added.empty()) std::this_thread::sleep_for(20ms);
        }
        return added;
    }
    static bool holds(const std::vector<std::string>& entries, const std::string& entry) {
        // Only the start has to match, so an expected entry may leave out a tail that varies, such
        // as the figures after "on demand by the sysop".
        for (const auto& e : entries)
            if (e.rfind(entry, 0) == 0) return true;
        return false;
    }
    static std::string joined(const std::vector<std::string>& entries) {
        std::string text;
        for (const auto& e : entries)
            text += e + "\n";
        return text;
    }
};

TEST_F(AuditTrail, EverySysopActionIsWrittenDownWithWhatItChanged) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string entry;  // the start of one of the entries it adds
    };
    // The order matters, as Carol's cases build on one another: she is added with 5 credits,
    // raised to 9 and given PAYING, so the deletion must report credits 9 and keys USER,PAYING.
    // Setting days to 0 when they are 0 already is no change, which is why the second case expects
    // no days between credits and keys, and the fourth expects "nothing changed".
    const Case cases[] = {
        {{"user", "add", "Carol", "--credits", "5", "--password-stdin"},
         "carols-secret\n",
         "User added  Carol added by the sysop: credits 5, days 0, keys USER, password set"},
        {{"user", "set", "Carol", "--credits", "9", "--keys", "USER,PAYING", "--days", "0"},
         "",
         "User changed  Carol: credits 5 -> 9, keys USER -> USER,PAYING"},
        {{"user", "set", "Carol", "--password-stdin"},
         "another-secret\n",
         "User changed  Carol: password changed"},
        {{"user", "set", "Carol", "--days", "0"}, "", "User changed  Carol: nothing changed"},
        {{"user", "delete", "Carol", "--yes"},
         "",
         "User deleted  Carol: had credits 9, days 0, keys USER,PAYING, password set"},
        {{"broadcast", "Back", "in", "five"}, "", "Broadcast  Back in five"},
        {{"cleanup", "--yes"}, "", "Daily cleanup  on demand by the sysop"},
        {{"backup", (board_.data_dir().parent_path() / "audited-copy").string()},
         "",
         "Backup  into " + (board_.data_dir().parent_path() / "audited-copy").string()},
        {{"reload"}, "", "Reload  nothing changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto added = added_by([&] {
            const CommandOutput r = command(c.args, c.input);
            EXPECT_EQ(r.status, 0) << r.err;
        });
        EXPECT_TRUE(holds(added, c.entry)) << joined(added);
    }
    // A password is never written down, nor its hash.
    const std::string all = command({"audit"}).out + TempDir::read(board_.data_dir() / "AUDIT.LOG");
    // The listing and AUDIT.LOG are searched as one text. An encoded Argon2 hash begins with
    // "$argon2", so this finds one without knowing its salt.
    for (const char* secret : {"carols-secret", "another-secret", "$argon2"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(AuditTrail, EachCallIsWrittenDownHoweverItEnds) {
    struct Case {
        const char* name;
        std::function<void(Caller&)> call;
        std::vector<std::string> entries;
    };
    const std::string here = " (127.0.0.1): ";
    const Case cases[] = {
        {"logged off",
         [&](Caller& c) {
             log_on(c, kAlice, kAlicePassword);
             ASSERT_TRUE(c.send_line("X"));
             EXPECT_TRUE(c.closed_by_board());
         },
         {"Logon  Line 0" + here + "Alice", "Logoff  Line 0" + here + "Alice, logged off"}},
        {"hung up",
         [&](Caller& c) {
             log_on(c, kBob, kBobPassword);
             c.close();
         },
         {"Logon  Line 0" + here + "Bob", "Logoff  Line 0" + here + "Bob, the caller hung up"}},
        {"refused, then hung up",
         [&](Caller& c) {
             ASSERT_TRUE(c.expect("User-ID: "));
             ASSERT_TRUE(c.send_line(kAlice));
             ASSERT_TRUE(c.expect("Password: "));
             ASSERT_TRUE(c.send_line("not-the-password"));
             ASSERT_TRUE(c.expect("Logon refused"));
             c.close();
         },
         {"Logon failed  Logging on" + here + "1 failed logon, last as Alice; the caller hung up"}},
        {"refused to the end",
         [&](Caller& c) {
             // Three refusals on one connection make a single entry with the count and the last
             // user-id tried, not three entries.
             for (int i = 0; i < 3; ++i) {
                 ASSERT_TRUE(c.expect("User-ID: "));
                 ASSERT_TRUE(c.send_line(kBob));
                 ASSERT_TRUE(c.expect("Password: "));
                 ASSERT_TRUE(c.send_line("wrong-" + std::to_string(i)));
             }
             EXPECT_TRUE(c.closed_by_board());
         },
         {"Logon failed  Logging on" + here + "3 failed logons, last as Bob; disconnected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wait_for_lines(0));
        // The action waits until the call has left its line, because added_by stops at the first
        // new entry and could otherwise return the logon without the logoff. A failed ASSERT
        // inside the action or the call leaves only that lambda; the entries are still compared
        // afterwards.
        const auto added = added_by([&] {
            Caller caller(board_.port());
            c.call(caller);
            ASSERT_TRUE(wait_for_lines(0));
        });
        for (const auto& entry : c.entries)
            EXPECT_TRUE(holds(added, entry)) << entry << " not in\n" << joined(added);
    }
}

TEST_F(AuditTrail, TheServerStartAndStopNameTheVersion) {
    const std::string started = command({"audit", "--grep", "server started"}).out;
    EXPECT_NE(started.find("  Server started  version " LUMBOLA_VERSION " on 127.0.0.1:" +
                           std::to_string(board_.port()) + ", 32 lines"),
              std::string::npos)
        << started;
    std::string error;
    ASSERT_TRUE(board_.stop(error)) << error;
    // The listing is read with the server down, so the command must work without it. The capitals
    // here and the small letters above both have to find the entry, as --grep ignores case.
    const std::string stopped = command({"audit", "--grep", "SERVER STOPPED"}).out;
    EXPECT_NE(stopped.find("  Server stopped  version " LUMBOLA_VERSION), std::string::npos)
        << stopped;
}

TEST_F(AuditTrail, RecordsLoadIsWrittenDownWithTheFileAndTheCount) {
    std::string error;
    ASSERT_TRUE(board_.stop(error)) << error;
    const CommandOutput dump = command({"records", "dump", "BBSUSR.DAT"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // The dump goes back in unchanged, so the load replaces the user file with the same two
    // records. The expected text stops before the record size.
    const auto added = added_by([&] {
        const CommandOutput r = command({"records", "load", "BBSUSR.DAT", "--yes"}, dump.out);
        EXPECT_EQ(r.status, 0) << r.err;
    });
    EXPECT_TRUE(holds(added, "Records loaded  BBSUSR.DAT: 2 records of ")) << joined(added);
}

TEST_F(AuditTrail, SinceGrepAndTailChooseTheEntries) {
    for (const char* text : {"first note", "second NOTE", "third"})
        ASSERT_EQ(command({"broadcast", text}).status, 0);
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> entries;  // the broadcasts chosen, in order
    };
    // --tail counts after the other filters: "Note" with --tail 1 gives "second NOTE", whereas
    // taking the last entry first would leave "third", which does not match. "broadcast" appears
    // in none of the texts, so --grep must search the summary too. Choosing nothing is still a
    // success with status 0.
    const Case cases[] = {
        {{"--grep", "note"}, {"first note", "second NOTE"}},
        {{"--grep", "Note", "--tail", "1"}, {"second NOTE"}},
        {{"--grep", "broadcast", "--tail", "2"}, {"second NOTE", "third"}},
        {{"--since", "1h", "--grep", "broadcast"}, {"first note", "second NOTE", "third"}},
        {{"--since", "2000-01-01", "--grep", "broadcast"}, {"first note", "second NOTE", "third"}},
        {{"--since", "2999-01-01 00:00", "--grep", "broadcast"}, {}},
        {{"--grep", "no such text"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"audit"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(joined(args));
        const CommandOutput r = command(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> chosen;
        // Entries other than broadcasts are passed over. The 13 skipped characters are "Broadcast"
        // with two spaces on either side.
        for (const auto& line : lines_of(r.out))
            if (line.find("  Broadcast  ") != std::string::npos)
                chosen.push_back(line.substr(line.find("  Broadcast  ") + 13));
        EXPECT_EQ(chosen, c.entries) << r.out;
    }
    // Rejected in turn are a word, a day February does not have, hour 24, an unknown unit and a
    // unit without a number. They must end in a usage error rather than an empty listing.
    for (const char* when : {"yesterday", "2026-02-30", "2026-01-01 24:00", "3x", "h"}) {
        const CommandOutput r = command({"audit", "--since", when});
        EXPECT_EQ(r.status, 2) << when;
        EXPECT_NE(r.err.find("--since takes a date"), std::string::npos) << r.err;
    }
}

TEST_F(AuditTrail, FollowPrintsNewEntriesAsTheyCome) {
    ASSERT_EQ(command({"broadcast", "before following"}).status, 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // command() hands back a finished program's output and status, which does not suit one that
    // runs until it is stopped, so the follower gets a process and a pipe of its own.
    const pid_t follower = fork();
    ASSERT_GE(follower, 0);
    if (follower == 0) {
        dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string data = board_.data_dir().string();
        execl(QUENDRIL_BOARD_PROGRAM, QUENDRIL_BOARD_PROGRAM, "--data", data.c_str(), "audit",
              "--follow", "--grep", "following", "--tail", "1", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from running the test program's
        // exit handlers.
        _exit(127);
    }
    ::close(out[1]);
    std::string seen;
    // Everything read stays in seen and the search covers all of it, so text that came along with
    // an earlier piece is found without another read. The wait is bounded by 10 seconds, and poll
    // wakes every 100 ms to check that.
    const auto read_until = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (seen.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            // The parent closed its own write end, so a read of 0 means the follower has ended,
            // and waiting longer is useless.
            if (n <= 0) break;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return seen.find(text) != std::string::npos;
    };
    // Seeing the old entry first shows that the follower is past its starting listing, so the next
    // broadcasts must reach it as new ones.
    EXPECT_TRUE(read_until("  Broadcast  before following\n")) << seen;
    ASSERT_EQ(command({"broadcast", "while following"}).status, 0);
    ASSERT_EQ(command({"broadcast", "not this one"}).status, 0);
    ASSERT_EQ(command({"broadcast", "still following"}).status, 0);
    EXPECT_TRUE(read_until("  Broadcast  still following\n")) << seen;
    EXPECT_NE(seen.find("  Broadcast  while following\n"), std::string::npos) << seen;
    // This means something only after "still following" has arrived: the unmatched broadcast was
    // made before it, so it would have been printed by now.
    EXPECT_EQ(seen.find("not this one"), std::string::npos) << seen;
    kill(follower, SIGTERM);
    int status = 0;
    waitpid(follower, &status, 0);
    ::close(out[0]);
    // Had the follower exited by itself, waitpid would report that exit and not the signal, so
    // this proves it was still following when SIGTERM came.
    EXPECT_TRUE(WIFSIGNALED(status)) << "it ended before it was interrupted";
}

}  // namespace

}  // namespace hostile

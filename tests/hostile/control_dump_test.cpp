// `records dump` of a large player file through the running server: the
// server reads it in pieces as the sysop's side takes them, so its memory
// does not follow the file's size, a reader who pauses holds the dump back
// without holding the callers, and the output is the one of the stopped board.
// The dump is one snapshot whatever is committed meanwhile, a reader who keeps
// up holds no caller either, and a reader who goes away or a stop of the board
// ends it with nothing left behind.
#include "hostile_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hostile {
namespace {

constexpr int kEntries = 5000;              // 30 MB of dump text at 3,030 bytes an entry
constexpr long kPeakGrowthKib = 16 * 1024;  // the dump's text is nearly twice that

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(const std::string& text, std::string& bytes) {
    if (text.size() % 2 != 0) return false;
    auto v = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(v(text[i]) * 16 + v(text[i + 1]));
    return true;
}

// An entry as a purchase stores it, its number written behind the user-id so
// that the dump's order shows.
std::string entry_line(int number) {
    std::string record(3030, '\0');
    const std::string id = number % 2 ? kAlice : kBob;
    std::memcpy(record.data(), id.data(), id.size());
    const std::string n = std::to_string(number);
    std::memcpy(record.data() + 30, n.data(), n.size());
    return hex(record) + "\n";
}

// The peak resident memory of a process in KiB.
long peak_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The threads of a process.
int threads_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

// Until `pid` runs `threads` threads; false after `timeout`.
bool wait_for_threads(pid_t pid, int threads, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (threads_of(pid) != threads) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The sysop's side of the control socket, read at the test's own pace.
class ControlReader {
  public:
    explicit ControlReader(const std::filesystem::path& socket_path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
        connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (connected_ && getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
            server_pid_ = peer.pid;
    }
    ~ControlReader() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return connected_; }
    pid_t server_pid() const { return server_pid_; }
    bool send_command(const std::vector<std::string>& words) {
        std::string request;
        for (const auto& w : words)
            request += (request.empty() ? "" : " ") + hex(w);
        request += "\n";
        return write(fd_, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    }
    // The next line of the answer, without its newline; false at the end.
    bool line(std::string& out) {
        for (;;) {
            if (const auto end = buffer_.find('\n', scanned_); end != std::string::npos) {
                out = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                scanned_ = 0;
                return true;
            }
            scanned_ = buffer_.size();
            char chunk[65536];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Reads to the end of the answer as fast as it comes, decoding nothing;
    // the answer's last bytes stay in `tail`. False when it ended unread.
    bool read_to_end(std::string& tail) {
        tail = buffer_;
        char chunk[65536];
        bool any = !tail.empty();
        for (ssize_t n; (n = read(fd_, chunk, sizeof chunk)) > 0;) {
            any = true;
            tail.append(chunk, static_cast<std::size_t>(n));
            if (tail.size() > 2 * sizeof chunk) tail.erase(0, tail.size() - sizeof chunk);
        }
        return any;
    }
    void close_now() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    pid_t server_pid_ = 0;
    std::string buffer_;
    std::size_t scanned_ = 0;
};

// The answer's lines after the first: the dump's text appended to `out`, the
// standard error to `err`; the exit status, or -1 when the answer broke off.
int read_answer(ControlReader& sysop, std::string& out, std::string& err) {
    std::string line;
    while (sysop.line(line)) {
        if (line.rfind("out ", 0) == 0) {
            if (!unhex(line.substr(4), out)) return -1;
        } else if (line.rfind("err ", 0) == 0) {
            if (!unhex(line.substr(4), err)) return -1;
        } else {
            return line.rfind("exit ", 0) == 0 ? std::atoi(line.c_str() + 5) : -1;
        }
    }
    return -1;
}

class DumpTest : public HostileTest {
  protected:
    // The player file gets `entries` entries while the board is stopped; the
    // dump of the stopped board.
    void load_entries(int entries) {
        std::string error;
        ASSERT_TRUE(board_.stop(error)) << error;
        std::string text = command({"records", "dump", "QUENDPLY.DAT"}).out;  // the Counter
        for (int i = 1; i <= entries; ++i)
            text += entry_line(i);
        ASSERT_EQ(command({"records", "load", "QUENDPLY.DAT", "--yes"}, text).status, 0);
        const CommandOutput dump = command({"records", "dump", "QUENDPLY.DAT"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        ASSERT_EQ(dump.out, text);
        stopped_ = dump.out;
        ASSERT_TRUE(board_.start(kLines, error)) << error;
    }
    // Starts the dump and reads its first piece.
    void start_dump(ControlReader& sysop) {
        ASSERT_TRUE(sysop.connected());
        ASSERT_GT(sysop.server_pid(), 0);
        ASSERT_TRUE(sysop.send_command({"records", "dump", "QUENDPLY.DAT"}));
        std::string line;
        ASSERT_TRUE(sysop.line(line));
        ASSERT_EQ(line.rfind("out ", 0), 0u) << line.substr(0, 80);
        ASSERT_TRUE(unhex(line.substr(4), out_));
    }

    std::string stopped_;
    std::string out_;  // the dump read through the server so far
};

TEST_F(DumpTest, DumpThroughTheServerIsReadInPiecesAsTheReaderTakesThem) {
    ASSERT_NO_FATAL_FAILURE(load_entries(kEntries));

    // Logged on first: a logon's password hash takes memory of its own.
    Caller bob(board_.port());
    log_on(bob, kBob, kBobPassword);

    ControlReader sysop(board_.data_dir() / "control.sock");
    ASSERT_TRUE(sysop.connected());
    ASSERT_GT(sysop.server_pid(), 0);
    const long peak_before = peak_kib(sysop.server_pid());
    ASSERT_TRUE(sysop.send_command({"records", "dump", "QUENDPLY.DAT"}));
    std::string line, out, err;
    ASSERT_TRUE(sysop.line(line));
    ASSERT_EQ(line.rfind("out ", 0), 0u) << line.substr(0, 80);
    ASSERT_TRUE(unhex(line.substr(4), out));

    // With the dump's reader paused, a caller is served all the same.
    ASSERT_TRUE(bob.send("1\r\n"));
    ASSERT_TRUE(bob.expect("Command: ")) << bob.excerpt();
    bob.close();

    int exit_status = -1;
    while (exit_status < 0 && sysop.line(line)) {
        if (line.rfind("out ", 0) == 0) {
            ASSERT_TRUE(unhex(line.substr(4), out));
        } else if (line.rfind("err ", 0) == 0) {
            ASSERT_TRUE(unhex(line.substr(4), err));
        } else {
            ASSERT_EQ(line.rfind("exit ", 0), 0u) << line.substr(0, 80);
            exit_status = std::atoi(line.c_str() + 5);
        }
    }
    EXPECT_EQ(exit_status, 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(out == stopped_) << "the dump through the server differs";
    EXPECT_LT(peak_kib(sysop.server_pid()) - peak_before, kPeakGrowthKib)
        << "KiB more at the server's peak for a dump of " << stopped_.size() / 1024 / 1024 << " MB";

    // The command line's client gives the same.
    const CommandOutput through_client = command({"records", "dump", "QUENDPLY.DAT"});
    EXPECT_EQ(through_client.status, 0) << through_client.err;
    EXPECT_TRUE(through_client.out == stopped_) << "the client's dump differs";
    expect_board_unharmed({"QUENDPLY.DAT", "BBSUSR.DAT"});
}

// The lines of a dump whose record does not begin with `user_id`.
std::string without_entries_of(const std::string& dump, const std::string& user_id) {
    std::string kept;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(hex(user_id), 0) != 0) kept += line + "\n";
    return kept;
}

TEST_F(DumpTest, ACallerIsAnsweredWhileADumpReadAsFastAsItComesRuns) {
    ASSERT_NO_FATAL_FAILURE(load_entries(2 * kEntries));
    Caller bob(board_.port());
    log_on(bob, kBob, kBobPassword);
    ControlReader sysop(board_.data_dir() / "control.sock");
    ASSERT_NO_FATAL_FAILURE(start_dump(sysop));

    // The reader keeps up, so no write of the dump ever waits for it; the
    // caller's reply must not wait for the dump's end.
    std::atomic<bool> ended{false};
    std::string tail;
    std::thread reader([&] {
        sysop.read_to_end(tail);
        ended = true;
    });
    const bool answered = bob.send("1\r\n") && bob.expect("Command: ");
    const bool dump_running = !ended;
    reader.join();
    EXPECT_TRUE(answered) << bob.excerpt();
    EXPECT_TRUE(dump_running) << "the caller's reply came only with the dump's end";
    EXPECT_TRUE(tail.ends_with("exit 0\n"))
        << tail.substr(tail.size() - std::min<std::size_t>(80, tail.size()));
    bob.close();
    expect_board_unharmed({"QUENDPLY.DAT", "BBSUSR.DAT"});
}

TEST_F(DumpTest, TheDumpIsOneSnapshotWhateverIsCommittedMeanwhile) {
    ASSERT_NO_FATAL_FAILURE(load_entries(kEntries));
    ControlReader sysop(board_.data_dir() / "control.sock");
    ASSERT_NO_FATAL_FAILURE(start_dump(sysop));

    // One call takes every entry of Bob's away, from the first pieces to the
    // last, while the dump has read only its first.
    const CommandOutput deleted = command({"user", "delete", kBob, "--yes"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    std::string err;
    EXPECT_EQ(read_answer(sysop, out_, err), 0) << err;
    EXPECT_TRUE(out_ == stopped_) << "the dump shows part of the deletion: "
                                  << std::count(out_.begin(), out_.end(), '\n') << " lines of "
                                  << std::count(stopped_.begin(), stopped_.end(), '\n');

    // The next dump begins after it.
    const CommandOutput after = command({"records", "dump", "QUENDPLY.DAT"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(after.out == without_entries_of(stopped_, kBob)) << "the deletion did not show";
}

TEST_F(DumpTest, AReaderWhoGoesAwayEndsTheDumpAndItsThread) {
    ASSERT_NO_FATAL_FAILURE(load_entries(kEntries));
    Caller bob(board_.port());
    log_on(bob, kBob, kBobPassword);
    ControlReader sysop(board_.data_dir() / "control.sock");
    const pid_t server = sysop.server_pid();
    const int threads = threads_of(server);
    ASSERT_NO_FATAL_FAILURE(start_dump(sysop));
    EXPECT_EQ(threads_of(server), threads + 1) << "the dump runs on a thread of its own";

    sysop.close_now();  // the rest is never read
    EXPECT_TRUE(wait_for_threads(server, threads))
        << threads_of(server) << " threads, were " << threads;
    ASSERT_TRUE(bob.send("1\r\n"));
    EXPECT_TRUE(bob.expect("Command: ")) << bob.excerpt();
    bob.close();
    const CommandOutput again = command({"records", "dump", "QUENDPLY.DAT"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.out == stopped_) << "the next dump differs";
    expect_board_unharmed({"QUENDPLY.DAT", "BBSUSR.DAT"});
}

TEST_F(DumpTest, TheBoardStopsDuringADumpWhoseReaderWaits) {
    ASSERT_NO_FATAL_FAILURE(load_entries(kEntries));
    ControlReader sysop(board_.data_dir() / "control.sock");
    ASSERT_NO_FATAL_FAILURE(start_dump(sysop));

    // The dump waits for its reader; SIGTERM ends it, and the board with
    // status 0 (leaks would show in the sanitizers' status).
    std::string error;
    EXPECT_TRUE(board_.stop(error)) << error;
    std::string err;
    EXPECT_EQ(read_answer(sysop, out_, err), -1) << "the answer went on to its end";
    EXPECT_LT(out_.size(), stopped_.size());
}

// `audit` of a long trail through the server: read on a thread of its own as
// the sysop's side takes it, so a caller is served while the reader pauses,
// and the listing is the stopped board's.
TEST_F(DumpTest, ALongAuditListingIsReadBesideTheCallers) {
    std::string error;
    ASSERT_TRUE(board_.stop(error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((board_.data_dir() / "board.db").c_str(), &db), SQLITE_OK);
    const int filled = sqlite3_exec(
        db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO audit(time, summary, detail) SELECT 1767225600 + i, 'Note', 'entry ' || i "
        "FROM n",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(filled, SQLITE_OK);
    const CommandOutput stopped = command({"audit", "--grep", "entry "});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    ASSERT_EQ(std::count(stopped.out.begin(), stopped.out.end(), '\n'), 100000);
    ASSERT_TRUE(board_.start(kLines, error)) << error;

    Caller bob(board_.port());
    log_on(bob, kBob, kBobPassword);
    ControlReader sysop(board_.data_dir() / "control.sock");
    ASSERT_TRUE(sysop.connected());
    const pid_t server = sysop.server_pid();
    const int threads = threads_of(server);
    ASSERT_TRUE(sysop.send_command({"audit", "--grep", "entry "}));
    std::string line, out, err;
    ASSERT_TRUE(sysop.line(line));
    ASSERT_EQ(line.rfind("out ", 0), 0u) << line.substr(0, 80);
    ASSERT_TRUE(unhex(line.substr(4), out));
    EXPECT_EQ(threads_of(server), threads + 1) << "the listing is read on a thread of its own";
    ASSERT_TRUE(bob.send("1\r\n"));
    EXPECT_TRUE(bob.expect("Command: ")) << bob.excerpt();
    EXPECT_EQ(read_answer(sysop, out, err), 0) << err;
    EXPECT_TRUE(out == stopped.out) << "the listing through the server differs";
    EXPECT_TRUE(wait_for_threads(server, threads));
    bob.close();
}

}  // namespace
}  // namespace hostile

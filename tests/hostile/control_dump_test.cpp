// `records dump` of a large player file through the running server: the
// server reads it in pieces as the sysop's side takes them, so its memory
// does not follow the file's size, a reader who pauses holds the dump back
// without holding the callers, and the output is the one of the stopped board.
#include "hostile_fixture.h"

#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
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

  private:
    int fd_ = -1;
    bool connected_ = false;
    pid_t server_pid_ = 0;
    std::string buffer_;
    std::size_t scanned_ = 0;
};

TEST_F(HostileTest, DumpThroughTheServerIsReadInPiecesAsTheReaderTakesThem) {
    // The player file gets its entries while the board is stopped.
    std::string error;
    ASSERT_TRUE(board_.stop(error)) << error;
    std::string entries = command({"records", "dump", "QUENDPLY.DAT"}).out;  // the Counter record
    for (int i = 1; i <= kEntries; ++i)
        entries += entry_line(i);
    ASSERT_EQ(command({"records", "load", "QUENDPLY.DAT", "--yes"}, entries).status, 0);
    const CommandOutput stopped = command({"records", "dump", "QUENDPLY.DAT"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    ASSERT_EQ(stopped.out, entries);
    ASSERT_TRUE(board_.start(kLines, error)) << error;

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
    EXPECT_TRUE(out == stopped.out) << "the dump through the server differs";
    EXPECT_LT(peak_kib(sysop.server_pid()) - peak_before, kPeakGrowthKib)
        << "KiB more at the server's peak for a dump of " << stopped.out.size() / 1024 / 1024
        << " MB";

    // The command line's client gives the same.
    const CommandOutput through_client = command({"records", "dump", "QUENDPLY.DAT"});
    EXPECT_EQ(through_client.status, 0) << through_client.err;
    EXPECT_TRUE(through_client.out == stopped.out) << "the client's dump differs";
    expect_board_unharmed({"QUENDPLY.DAT", "BBSUSR.DAT"});
}

}  // namespace
}  // namespace hostile

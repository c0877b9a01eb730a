// Hostile callers on the SSH port: connections that never speak, bytes that
// are no SSH, clients that stop in the key exchange, and a flood of
// passwords, callers who do not read what they asked for. After each, a
// telnet caller and an SSH caller from elsewhere are served at once, and the
// files are as they were.
#include "hostile_fixture.h"
#include "libssh_session.h"
#include "ssh_client.h"

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace hostile {
namespace {

const std::string kElsewhere = "127.0.0.2";
constexpr long kHandshakesPerAddress = 4;  // the board's limit

// A TCP connection to the SSH port that sends what the case says.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(std::string_view bytes) {
        (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Reads and drops what comes until the board closes; false on time-out.
    bool closed_by_board(std::chrono::milliseconds timeout) {
        timeval tv{static_cast<time_t>(timeout.count() / 1000),
                   static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
            if (n < 0) return false;
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// An SSH caller in this process (libssh's client) on a small receive buffer:
// what it asks for and does not read backs up at the board.
class SshReader {
  public:
    explicit SshReader(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        const long timeout = 30;
        const int strict = 0;
        ssh_options_set(s_, SSH_OPTIONS_FD, &fd_);
        ssh_options_set(s_, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(s_, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(s_, SSH_OPTIONS_STRICTHOSTKEYCHECK, &strict);
        ssh_options_set(s_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    }
    ~SshReader() {
        if (channel_) ssh_channel_free(channel_);
        ssh_free(s_);  // closes the socket
    }
    SshReader(const SshReader&) = delete;
    SshReader& operator=(const SshReader&) = delete;

    // Logs on, with a terminal, and waits for the main menu: empty when it
    // went well, else the step that failed.
    std::string log_on(const std::string& user, const std::string& password) {
        ssh_options_set(s_, SSH_OPTIONS_USER, user.c_str());
        if (!connected_ || ssh_connect(s_) != SSH_OK) return "no connection";
        if (ssh_userauth_password(s_, nullptr, password.c_str()) != SSH_AUTH_SUCCESS)
            return std::string("no logon: ") + ssh_get_error(s_);
        channel_ = ssh_channel_new(s_);
        if (!channel_ || ssh_channel_open_session(channel_) != SSH_OK) return "no channel";
        if (ssh_channel_request_pty_size(channel_, "xterm", 80, 24) != SSH_OK) return "no pty";
        if (ssh_channel_request_shell(channel_) != SSH_OK) return "no shell";
        return expect("Select: ") ? "" : "no main menu";
    }
    bool expect(std::string_view token) {
        std::string seen;
        char buf[4096];
        while (seen.find(token) == std::string::npos) {
            const int n = ssh_channel_read_timeout(channel_, buf, sizeof buf, 0, 20'000);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool send(std::string_view bytes) {
        return ssh_channel_write(channel_, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }
    // Hangs up without a word: no channel close, no disconnect.
    void hang_up() { ::shutdown(fd_, SHUT_RDWR); }

  private:
    int fd_ = -1;
    bool connected_ = false;
    ssh_session s_ = ssh_new();
    ssh_channel channel_ = nullptr;
};

// Main menus asked for with an unknown choice each: `menus` times the whole
// menu, far more than a small receive buffer and the channel's window take.
std::string menu_flood(int menus) {
    std::string s;
    for (int i = 0; i < menus; ++i)
        s += "?\r";
    return s;
}

class HostileSshTest : public HostileTest {
  protected:
    void configure() override { board_.serve_ssh(); }

    // An SSH caller from elsewhere logs on and off: empty when it went well.
    std::string ssh_visit() {
        testing_support::SshClient ssh;
        testing_support::SshCall c;
        c.port = board_.ssh_port();
        c.user = kAlice;
        c.password = kAlicePassword;
        c.known_hosts = board_.data_dir().parent_path() / "known_hosts";
        c.accept_new_host = true;
        c.source = kElsewhere;
        if (!ssh.start(c)) return "ssh did not start";
        if (!ssh.expect("Select: ") || !ssh.send("X\r") || !ssh.expect("Goodbye!"))
            return "no SSH visit:\n" + ssh.transcript();
        if (ssh.wait_exit() != 0) return "ssh did not end well:\n" + ssh.transcript();
        return {};
    }

    // Once the board has seen them, connections of one address that never get
    // past the handshake hold no more lines than it lets handshake at once,
    // and callers from elsewhere are served.
    void expect_few_lines_held() {
        std::this_thread::sleep_for(300ms);
        const std::string lines = who();
        EXPECT_LE(std::count(lines.begin(), lines.end(), '\n'), kHandshakesPerAddress) << lines;
        expect_callers_served();
    }
    // Both front ends serve a caller from elsewhere at once.
    void expect_callers_served() {
        const auto started = std::chrono::steady_clock::now();
        auto ssh = std::async(std::launch::async, [this] { return ssh_visit(); });
        EXPECT_EQ(normal_visit(board_.port(), kBob, kBobPassword, kElsewhere), "");
        EXPECT_EQ(ssh.get(), "");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "the callers were slow";
    }
};

TEST_F(HostileSshTest, TwoHundredHalfOpenConnectionsTakeAFewLinesAtMost) {
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<RawConnection>(board_.ssh_port()));
        ASSERT_TRUE(silent.back()->connected()) << i;
    }
    // Handshakes from one address are let in a few at a time; the rest are
    // closed before anything is read.
    expect_few_lines_held();
    silent.clear();
    expect_board_unharmed(kLogonChanges);
}

TEST_F(HostileSshTest, BytesThatAreNoSshAreClosedWithoutHarm) {
    std::mt19937 random(16);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string cases[] = {
        noise,
        "SSH-2.0-x\r\n" + noise,
        // A packet that says it is 2 GiB long.
        std::string("SSH-2.0-x\r\n\x7f\xff\xff\xff\x04", 16) + noise.substr(0, 64),
    };
    for (const auto& bytes : cases) {
        RawConnection c(board_.ssh_port());
        ASSERT_TRUE(c.connected());
        c.send(bytes);
        EXPECT_TRUE(c.closed_by_board(10s));
    }
    expect_callers_served();
    expect_board_unharmed(kLogonChanges);
}

// Clients that begin the key exchange and stop: they hold a line each, up to
// the handshakes one address may have, and nobody else waits for them.
TEST_F(HostileSshTest, ClientsStoppedInTheKeyExchangeHoldNobodyUp) {
    std::vector<std::unique_ptr<RawConnection>> stopped;
    for (int i = 0; i < 8; ++i) {
        stopped.push_back(std::make_unique<RawConnection>(board_.ssh_port()));
        stopped.back()->send("SSH-2.0-OpenSSH_9.2\r\n");
    }
    expect_few_lines_held();
    stopped.clear();
    expect_board_unharmed(kLogonChanges);
}

// A client that stops in its key exchange is closed at the handshake limit,
// in real time, while a caller from elsewhere logs on and off meanwhile.
class SshHandshakeLimit : public HostileSshTest {
  protected:
    void configure() override {
        HostileSshTest::configure();
        board_.set_option("handshake_seconds", "3");
    }
};

TEST_F(SshHandshakeLimit, AClientStoppedInItsKeyExchangeIsClosedAtIt) {
    RawConnection stopped(board_.ssh_port());
    ASSERT_TRUE(stopped.connected());
    stopped.send("SSH-2.0-OpenSSH_9.2\r\n");  // its greeting, and no more
    EXPECT_EQ(ssh_visit(), "");
    EXPECT_TRUE(stopped.closed_by_board(15s));
    expect_board_unharmed(kLogonChanges);
}

// What is no interactive terminal: a command, a subsystem, a port forwarded
// either way. Each is refused, and neither the board's files nor its other
// callers notice.
TEST_F(HostileSshTest, RequestsForAnythingButATerminalAreRefusedWithoutHarm) {
    const std::string port = std::to_string(testing_support::free_port());
    struct Request {
        std::string name;
        std::vector<std::string> options, command;
    };
    const Request requests[] = {
        {"exec", {}, {"cat", "/etc/passwd"}},
        {"subsystem", {"-s"}, {"sftp"}},
        {"forward to the board's side", {"-W", "127.0.0.1:" + port}, {}},
        {"forward from the board's side",
         {"-N", "-o", "ExitOnForwardFailure=yes", "-R", port + ":127.0.0.1:" + port},
         {}},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        testing_support::SshClient ssh;
        testing_support::SshCall c;
        c.port = board_.ssh_port();
        c.user = kAlice;
        c.password = kAlicePassword;
        c.known_hosts = board_.data_dir().parent_path() / "known_hosts";
        c.accept_new_host = true;
        c.pty = false;
        c.options = request.options;
        c.command = request.command;
        ASSERT_TRUE(ssh.start(c));
        EXPECT_GT(ssh.wait_exit(), 0) << ssh.transcript();
        EXPECT_EQ(ssh.transcript().find("root:"), std::string::npos) << ssh.transcript();
        EXPECT_EQ(ssh.transcript().find("Select: "), std::string::npos) << ssh.transcript();
    }
    expect_callers_served();
    expect_board_unharmed(kLogonChanges);
}

// Connection after connection asks with password after password: each is
// let go after the board's failed_logons, the guesses count in the throttle,
// and the address is locked out.
class SshPasswordFlood : public HostileSshTest {
  protected:
    void configure() override {
        HostileSshTest::configure();
        board_.set_option("logon_lockout_failures", "4");
    }
};

TEST_F(SshPasswordFlood, IsCutOffAndThrottled) {
    int tried = 0;
    for (int connection = 0; connection < 5; ++connection) {
        ssh_session s = testing_support::loopback_ssh_session(
            static_cast<unsigned>(board_.ssh_port()), "Mallory");
        if (ssh_connect(s) == SSH_OK)
            for (int i = 0; i < 50 && ssh_userauth_password(s, nullptr, "guess") == SSH_AUTH_DENIED;
                 ++i)
                ++tried;
        ssh_disconnect(s);
        ssh_free(s);
    }
    // Three tries a call (failed_logons) at most.
    EXPECT_LE(tried, 5 * 3);
    EXPECT_GE(tried, 4);
    const std::string trail = command({"audit"}).out;
    EXPECT_NE(trail.find("Logons refused"), std::string::npos) << trail;
    EXPECT_EQ(trail.find("guess"), std::string::npos);
    expect_callers_served();
    // 127.0.0.1 is locked out now: the board's checks call from elsewhere.
    expect_board_unharmed(kLogonChanges, kElsewhere);
}

// SSH callers who ask for more than they read, with room at the board for
// all they asked for: they are not dropped, their output is on its way.
class SshReaders : public HostileSshTest {
  protected:
    void configure() override {
        HostileSshTest::configure();
        board_.set_option("output_limit", "67108864");
    }
};

// An SSH caller who asks for menu after menu, reads a little of it and hangs
// up while the rest is on its way: its line is let go, and nothing it left
// harms the board or the callers after it.
TEST_F(SshReaders, ACallerWhoHangsUpWhileItsOutputIsOnItsWayIsLetGo) {
    {
        SshReader reader(board_.ssh_port());
        ASSERT_EQ(reader.log_on(kAlice, kAlicePassword), "");
        ASSERT_TRUE(reader.send(menu_flood(4000)));
        ASSERT_TRUE(reader.expect("Select: "));
        reader.hang_up();
    }
    EXPECT_TRUE(wait_for_lines(0)) << who();
    expect_callers_served();
    expect_board_unharmed(kLogonChanges);
}

// The callers are still on line, their output on its way, when the board
// stops.
TEST_F(SshReaders, TheBoardStopsWhileTheirOutputIsOnItsWay) {
    constexpr int kReaders = 2;  // the two members
    std::vector<std::unique_ptr<SshReader>> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(std::make_unique<SshReader>(board_.ssh_port()));
        ASSERT_EQ(
            readers.back()->log_on(i % 2 ? kBob : kAlice, i % 2 ? kBobPassword : kAlicePassword),
            "");
        ASSERT_TRUE(readers.back()->send(menu_flood(4000)));
        ASSERT_TRUE(readers.back()->expect("Select: "));
    }
    ASSERT_TRUE(wait_for_lines(kReaders)) << who();
    // SIGTERM: the board ends by itself, status 0 (the sanitizers' too).
    std::string error;
    EXPECT_TRUE(board_.stop(error)) << error;
    const std::string trail = command({"audit"}).out;
    std::size_t shut = 0;
    for (std::size_t at = 0; (at = trail.find("the board shut down", at)) != std::string::npos;
         ++at)
        ++shut;
    EXPECT_EQ(shut, static_cast<std::size_t>(kReaders)) << trail;
}

}  // namespace
}  // namespace hostile

// Callers behind proxies: a reverse proxy's X-Forwarded-For on the web, a
// TCP proxy's PROXY header on telnet and SSH. The per-address guards, the
// audit trail and the log see the caller the trusted proxy names; a header from
// anybody else changes nothing, and without its header a proxied connection
// is refused. And a board that listens on two addresses serves on both.
#include "hostile_fixture.h"
#include "ssh_client.h"
#include "text_count.h"
#include "ws_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace hostile {
namespace {

using testing_support::WsClient;

constexpr int kLockoutFailures = 4;
const std::string kGuesser = "198.51.100.7";
const std::string kOther = "198.51.100.8";
const std::string kLocked = "too many failed logons";

using testing_support::count_of;

// A web caller whose upgrade carries X-Forwarded-For `forwarded` (none when
// empty), from the loopback address `source`.
std::unique_ptr<WsClient> web_caller(int port, const std::string& forwarded,
                                     const std::string& source = "127.0.0.1") {
    auto c = std::make_unique<WsClient>();
    if (!forwarded.empty()) c->add_header("X-Forwarded-For", forwarded);
    if (!c->connect(port, std::nullopt, source) || !c->expect("User-ID: ")) return nullptr;
    return c;
}

// Guesses passwords of user-ids nobody has until the board says the address
// is locked out; the guesses it answered as wrong. `forwarded(n)` is the
// header of the n-th connection.
int guess_until_locked(int port, const std::function<std::string(int)>& forwarded,
                       const std::string& source = "127.0.0.1") {
    int tried = 0;
    for (int call = 0; call < 10; ++call) {
        auto c = web_caller(port, forwarded(call), source);
        if (!c) return -1;
        for (int n = 0; n < 3; ++n) {
            if (!c->send_line("Nobody" + std::to_string(call * 3 + n)) || !c->expect("Password: "))
                break;
            if (!c->send_line("guess") || !c->expect("Logon refused:", 20s)) break;
            if (!c->expect("\r\n")) break;
            if (c->transcript().rfind(kLocked) != std::string::npos) return tried;
            ++tried;
            if (!c->expect("User-ID: ")) break;
        }
    }
    return tried;
}

// Logs on through the web and sees the main menu; empty when it did.
std::string web_log_on(int port, const std::string& forwarded, const std::string& source,
                       std::unique_ptr<WsClient>& c) {
    c = web_caller(port, forwarded, source);
    if (!c) return "no web call";
    if (!c->send_line(kAlice) || !c->expect("Password: ")) return "no password prompt";
    if (!c->send_line(kAlicePassword) || !c->expect("Select: ")) return c->excerpt();
    return {};
}

class WebProxy : public HostileTest {
  protected:
    void configure() override {
        board_.serve_web();
        // 127.0.0.1 is the reverse proxy; callers from 127.0.0.2 come direct.
        board_.set_option("trusted_proxies", "[\"127.0.0.1\"]");
        board_.set_option("logon_lockout_failures", std::to_string(kLockoutFailures));
        board_.set_option("logon_lockout_seconds", "600");
    }
};

TEST_F(WebProxy, AGuesserBehindTheProxyLocksOutItsOwnAddressOnly) {
    const int tried = guess_until_locked(board_.web_port(), [](int) { return kGuesser; });
    EXPECT_EQ(tried, kLockoutFailures);
    // The guesser's right password waits out the lockout too...
    std::unique_ptr<WsClient> c;
    EXPECT_NE(web_log_on(board_.web_port(), kGuesser, "127.0.0.1", c).find(kLocked),
              std::string::npos);
    // ...while another caller through the same proxy logs on.
    ASSERT_EQ(web_log_on(board_.web_port(), kOther, "127.0.0.1", c), "");
    c.reset();
    const std::string audit = command({"audit"}).out;
    EXPECT_EQ(count_of(audit, "address " + kGuesser), 1u) << audit;
    EXPECT_NE(audit.find("(" + kOther + "): " + kAlice), std::string::npos) << audit;
    EXPECT_EQ(audit.find("address 127.0.0.1"), std::string::npos) << audit;
    expect_board_unharmed(kLogonChanges);
}

TEST_F(WebProxy, AForgedHeaderFromAnUntrustedPeerChangesNothing) {
    // A new address in every call's header, straight from 127.0.0.2.
    const int tried = guess_until_locked(
        board_.web_port(), [](int n) { return "203.0.113." + std::to_string(n + 1); }, "127.0.0.2");
    EXPECT_EQ(tried, kLockoutFailures);
    const std::string audit = command({"audit"}).out;
    EXPECT_EQ(count_of(audit, "address 127.0.0.2"), 1u) << audit;
    EXPECT_EQ(audit.find("203.0.113."), std::string::npos) << audit;
    EXPECT_NE(audit.find("(127.0.0.2): "), std::string::npos) << audit;
    // The proxy's callers are not the untrusted peer's.
    std::unique_ptr<WsClient> c;
    EXPECT_EQ(web_log_on(board_.web_port(), kOther, "127.0.0.1", c), "");
    c.reset();
    expect_board_unharmed(kLogonChanges);
}

TEST_F(WebProxy, AMalformedHeaderFromTheProxyIsTheProxysOwnAddress) {
    // A caller's own "X-Forwarded-For: junk" that the proxy passed on as it was.
    auto c = web_caller(board_.web_port(), "junk");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->send_line("Nobody") && c->expect("Password: "));
    ASSERT_TRUE(c->send_line("guess") && c->expect("Logon refused:", 20s));
    c.reset();
    // The proxy's next such request is counted, not logged again.
    c = web_caller(board_.web_port(), "junk");
    ASSERT_TRUE(c);
    c.reset();
    const std::string audit = command({"audit"}).out;
    EXPECT_NE(audit.find("(127.0.0.1)"), std::string::npos) << audit;
    EXPECT_EQ(testing_support::count_of(board_.server_log(), "X-Forwarded-For header is malformed"),
              1u)
        << board_.server_log();
    expect_board_unharmed();
}

TEST_F(WebProxy, SignUpsAreCountedByTheForwardedAddress) {
    const auto sign_up = [&](const std::string& forwarded, const std::string& id) {
        auto c = web_caller(board_.web_port(), forwarded);
        if (!c || !c->send_line("NEW") || !c->expect("User-ID: ")) return std::string("no call");
        if (c->transcript().find("Choose a User-ID: ") != std::string::npos) {
            c->send_line(id);
            c->expect("Choose a password: ");
            c->send_line("pw-of-" + id);
            c->expect("Repeat the password: ");
            c->send_line("pw-of-" + id);
            c->expect("Select: ", 20s);
        }
        return c->transcript();
    };
    // Whether the account is there: the greeting says "Welcome" either way.
    const auto made = [&](const std::string& id) {
        return command({"user", "show", id}).status == 0;
    };
    for (int i = 0; i < 3; ++i) {
        const std::string id = "Newbie" + std::to_string(i);
        sign_up(kGuesser, id);
        EXPECT_TRUE(made(id)) << id;
    }
    EXPECT_NE(sign_up(kGuesser, "Newbie3").find("no more sign-ups"), std::string::npos);
    EXPECT_FALSE(made("Newbie3"));
    const std::string elsewhere = sign_up(kOther, "Elsewhere");
    EXPECT_TRUE(made("Elsewhere")) << elsewhere;
    expect_board_unharmed(kLogonChanges);
}

// A PROXY header version 2 for a TCP caller at the IPv6 address `source16`.
std::string v2_header(const std::string& source16) {
    std::string h("\r\n\r\n\0\r\nQUIT\n\x21\x21\x00\x24", 16);
    return h + source16 + std::string(16, '\0') + std::string("\x30\x39\x09\x13", 4);
}

const std::string kV6Caller = "2001:db8::7";
const std::string kV6Bytes = std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x07";

// The board behind a TCP proxy on 127.0.0.1: every connection starts with
// the proxy's header.
class TcpProxy : public HostileTest {
  protected:
    void configure() override {
        board_.serve_ssh();
        // The relay's address, and one of its own for each refused case.
        board_.set_option("trusted_proxies",
                          "[\"127.0.0.1\", \"127.0.0.3\", \"127.0.0.4\", \"127.0.0.5\"]");
        board_.set_option("proxy_protocol", "true");  // telnet's and [ssh]'s
    }
    // A telnet call through the proxy for a caller the header names.
    void proxied_log_on(Caller& c, const std::string& header) {
        ASSERT_TRUE(c.send(header, false));
        log_on(c, kAlice, kAlicePassword);
    }
};

TEST_F(TcpProxy, TelnetTakesTheCallerFromTheHeader) {
    struct Case {
        const char* name;
        std::string header;
        std::string address;
    };
    const Case cases[] = {
        {"v1", "PROXY TCP4 " + kGuesser + " 127.0.0.1 40000 2323\r\n", kGuesser},
        {"v2", v2_header(kV6Bytes), kV6Caller},
        {"v1, the proxy's own", "PROXY UNKNOWN\r\n", "127.0.0.1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Caller c(board_.port());
        proxied_log_on(c, k.header);
        // Alice's row: her front end and address as the proxy named it.
        const std::string rows = who();
        std::istringstream lines(rows);
        std::string alice;
        for (std::string line; std::getline(lines, line);)
            if (line.ends_with("  main menu")) alice = line;
        std::istringstream row(alice);
        std::string channel, user_id, date, time, front_end, address;
        row >> channel >> user_id >> date >> time >> front_end >> address;
        EXPECT_EQ(user_id + " " + front_end + " " + address, "Alice telnet " + k.address) << rows;
        ASSERT_TRUE(c.send("X\r\n") && c.expect("Goodbye!"));
        EXPECT_TRUE(c.closed_by_board());
        EXPECT_NE(command({"audit", "--tail", "2"}).out.find("(" + k.address + "): Alice"),
                  std::string::npos);
    }
    EXPECT_TRUE(wait_for_lines(0)) << who();
}

TEST_F(TcpProxy, AConnectionWithoutAValidHeaderIsRefused) {
    struct Case {
        const char* name;
        std::string source;
        std::string first;  // what the connection sends first
    };
    const Case cases[] = {
        {"a caller typing", "127.0.0.1", "Alice\r\n"},
        {"telnet negotiation", "127.0.0.3", "\xff\xfd\x01"},
        {"a header cut short, then nothing", "127.0.0.4", "PROXY TCP4 1.2"},
        {"silence", "127.0.0.5", ""},
        {"silence again from the same place", "127.0.0.5", ""},
        {"a header from an untrusted peer", "127.0.0.2",
         "PROXY TCP4 " + kGuesser + " 127.0.0.1 40000 2323\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Caller c(board_.port(), k.source);
        if (!k.first.empty()) c.send(k.first, false);
        EXPECT_TRUE(c.closed_by_board(10s));
        EXPECT_EQ(c.transcript().find("User-ID"), std::string::npos) << c.excerpt();
    }
    // Logged once a place and minute: the second silence only counted.
    const std::string log = board_.server_log();
    EXPECT_NE(log.find("telnet from 127.0.0.2 refused: not a trusted proxy"), std::string::npos)
        << log;
    EXPECT_NE(log.find("telnet from 127.0.0.3 refused: no valid PROXY header"), std::string::npos)
        << log;
    EXPECT_EQ(testing_support::count_of(log, "from 127.0.0.5 refused: no PROXY header in time"), 1u)
        << log;
    EXPECT_TRUE(wait_for_lines(0)) << who();
}

// A TCP proxy of the test's own: takes one connection on a port of its own
// and passes it on to the board's port from 127.0.0.1, the header first.
class Relay {
  public:
    Relay(int board_port, std::string header) : header_(std::move(header)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(listener_, 1);
        socklen_t size = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this, board_port] { run(board_port); });
    }
    ~Relay() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

  private:
    bool wait(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_)
            if (::poll(&p, 1, 100) > 0) return true;
        return false;
    }
    void run(int board_port) {
        if (!wait(listener_)) return;
        const int client = ::accept(listener_, nullptr, nullptr);
        const int board = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(board_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(board, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            ::send(board, header_.data(), header_.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(header_.size())) {
            pollfd p[2] = {{client, POLLIN, 0}, {board, POLLIN, 0}};
            char buf[16384];
            while (!stop_) {
                if (::poll(p, 2, 100) <= 0) continue;
                for (int i = 0; i < 2; ++i) {
                    if (p[i].revents == 0) continue;
                    const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                    if (n <= 0 ||
                        ::send(p[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                        stop_ = true;
                }
            }
        }
        ::close(board);
        ::close(client);
    }

    std::string header_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(TcpProxy, SshTakesTheCallerFromTheHeader) {
    struct Case {
        const char* name;
        std::string header;
        std::string address;
    };
    const Case cases[] = {
        {"v1", "PROXY TCP4 " + kOther + " 127.0.0.1 40000 2222\r\n", kOther},
        {"v2", v2_header(kV6Bytes), kV6Caller},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Relay relay(board_.ssh_port(), k.header);
        testing_support::SshClient ssh;
        testing_support::SshCall call;
        call.port = relay.port();
        call.user = kAlice;
        call.password = kAlicePassword;
        call.known_hosts = board_.data_dir().parent_path() / "known_hosts";
        call.accept_new_host = true;
        call.options = {"-o", "HostKeyAlias=proxied-board"};
        ASSERT_TRUE(ssh.start(call));
        ASSERT_TRUE(ssh.expect("Select: ")) << ssh.transcript();
        ASSERT_TRUE(ssh.send("X\r") && ssh.expect("Goodbye!"));
        EXPECT_EQ(ssh.wait_exit(), 0) << ssh.transcript();
        EXPECT_NE(command({"audit", "--tail", "2"}).out.find("(" + k.address + "): Alice"),
                  std::string::npos);
    }
    // Straight to the SSH port, without a header: closed unanswered.
    Caller direct(board_.ssh_port());
    ASSERT_TRUE(direct.send("SSH-2.0-OpenSSH_9.2\r\n", false));
    EXPECT_TRUE(direct.closed_by_board(10s));
    EXPECT_EQ(direct.received().find("SSH-2.0"), std::string::npos) << direct.excerpt();
    EXPECT_NE(board_.server_log().find("SSH from 127.0.0.1 refused: no valid PROXY header"),
              std::string::npos);
    EXPECT_TRUE(wait_for_lines(0)) << who();
}

// What a connection to `address`:`port` reads until `token` shows (or the
// board closes, or 10 s pass), after sending `request`.
std::string read_from(const std::string& address, int port, const std::string& request,
                      const std::string& token) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const auto until = std::chrono::steady_clock::now() + 10s;
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (got.find(token) == std::string::npos && std::chrono::steady_clock::now() < until) {
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return got;
}

class TwoAddresses : public HostileTest {
    void configure() override {
        board_.serve_web();
        board_.set_option("address", "[\"127.0.0.1\", \"127.0.0.2\"]");
    }
};

TEST_F(TwoAddresses, EveryFrontEndServesOnBoth) {
    const std::string status = "GET /status.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (const std::string address : {"127.0.0.1", "127.0.0.2"}) {
        SCOPED_TRACE(address);
        EXPECT_NE(read_from(address, board_.port(), "", "User-ID: ").find("User-ID: "),
                  std::string::npos);
        EXPECT_NE(read_from(address, board_.web_port(), status, "lines_in_use").find("200 OK"),
                  std::string::npos);
    }
    const std::string both = "127.0.0.1:" + std::to_string(board_.port()) +
                             ", 127.0.0.2:" + std::to_string(board_.port());
    EXPECT_NE(board_.server_log().find("on " + both + " with"), std::string::npos)
        << board_.server_log();
    EXPECT_NE(command({"audit"}).out.find("on " + both + ", "), std::string::npos);
    expect_board_unharmed();
}

}  // namespace
}  // namespace hostile

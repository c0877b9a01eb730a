// Callers and requests on the web port: a sign-up and purchase through the
// WebSocket, pages and names that may not call, the TLS offered with a
// certificate, frames beyond the limit, a thousand connections on 32 lines,
// a caller that never reads, and requests the HTTP listener must refuse.
// After each, a telnet caller is served at once.
#include "hostile_fixture.h"
#include "text_count.h"
#include "tls_probe.h"
#include "ws_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

namespace hostile {
namespace {

using testing_support::http_get;
using testing_support::http_request;
using testing_support::WsClient;

// Every record file: a purchase writes to them.
const std::set<std::string> kAnyChange = {"BBSUSR.DAT", "QUENDPLY.DAT", "QUENDDAT.DAT",
                                          "ZORFAPLY.VIR"};

class WebHostile : public HostileTest {
  protected:
    void configure() override {
        board_.serve_web();
        board_.set_option("origins", "[\"https://bbs.example.org\"]");
    }
    int web() const { return board_.web_port(); }
    // A web caller logs on and sees the main menu.
    void web_log_on(WsClient& c, const std::string& user, const std::string& password) {
        ASSERT_TRUE(c.connect(web())) << "refused: " << c.refused_status();
        ASSERT_TRUE(c.send_size(80, 24));
        ASSERT_TRUE(c.expect("User-ID: ")) << c.excerpt();
        ASSERT_TRUE(c.send_line(user));
        ASSERT_TRUE(c.expect("Password: ")) << c.excerpt();
        ASSERT_TRUE(c.send_line(password));
        ASSERT_TRUE(c.expect("Select: ")) << c.excerpt();
    }
};

// A TCP connection that sends a WebSocket upgrade and reads the status line.
class RawUpgrade {
  public:
    // `host` nullptr: "127.0.0.1:PORT", "" none; `origin` nullptr: "http://" and the host.
    RawUpgrade(int port, const std::string& source, const char* origin = nullptr,
               const char* host = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
        const std::string host_sent = host ? host : "127.0.0.1:" + std::to_string(port);
        const std::string origin_sent = origin ? origin : "http://" + host_sent;
        const std::string req = "GET /ws HTTP/1.1" +
                                (host_sent.empty() ? "" : "\r\nHost: " + host_sent) +
                                (origin_sent.empty() ? "" : "\r\nOrigin: " + origin_sent) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
        (void)!::send(fd_, req.data(), req.size(), MSG_NOSIGNAL);
    }
    ~RawUpgrade() { ::close(fd_); }
    // "101", "503", ... or "" when the board closed without an answer.
    std::string status(std::chrono::milliseconds timeout) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return "timeout";
        char buf[64] = {};
        const ssize_t n = ::recv(fd_, buf, sizeof buf - 1, 0);
        if (n < 12) return "";
        return std::string(buf + 9, 3);
    }

  private:
    int fd_ = -1;
};

TEST_F(WebHostile, ACallerSignsUpBuysAnEntryAndIsCounted) {
    WsClient c;
    ASSERT_TRUE(c.connect(web())) << c.refused_status();
    ASSERT_TRUE(c.send_size(100, 30));
    ASSERT_TRUE(c.expect("User-ID: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line("NEW"));
    ASSERT_TRUE(c.expect("Choose a User-ID: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line("Weber"));
    ASSERT_TRUE(c.expect("Choose a password: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line("web-pass-77"));
    ASSERT_TRUE(c.expect("Repeat the password: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line("web-pass-77"));
    ASSERT_TRUE(c.expect("Select: ", 20s)) << c.excerpt();
    // On line: the status figures count the caller (user-ids are not shown
    // unless board.toml says so).
    const auto status = http_get(web(), "/status.json");
    ASSERT_EQ(status.status, 200);
    EXPECT_NE(status.body.find("\"lines_in_use\":1,"), std::string::npos) << status.body;
    EXPECT_NE(status.body.find("\"callers\":1,"), std::string::npos) << status.body;
    EXPECT_EQ(status.body.find("Weber"), std::string::npos) << status.body;
    ASSERT_TRUE(c.send_keys("1\r"));
    ASSERT_TRUE(c.expect("Command: ")) << c.excerpt();
    ASSERT_TRUE(c.send_keys("E\r"));
    ASSERT_TRUE(c.expect("Your entry is in the draw")) << c.excerpt();
    ASSERT_TRUE(c.send_keys("\r"));
    ASSERT_TRUE(c.expect("Command: ")) << c.excerpt();
    ASSERT_TRUE(c.send_keys("X\rX\r"));
    ASSERT_TRUE(c.expect("Goodbye!")) << c.excerpt();
    EXPECT_TRUE(c.closed_by_board());
    // The logon is in this hour's bar.
    const auto after = http_get(web(), "/status.json");
    const auto counts = after.body.find("\"counts\":[");
    ASSERT_NE(counts, std::string::npos) << after.body;
    const auto last = after.body.rfind(',', after.body.find(']', counts));
    EXPECT_EQ(after.body.substr(last, 3), ",1]") << after.body;
    expect_board_unharmed(kAnyChange);
}

TEST_F(WebHostile, OnlyTheBoardsOwnPageOrAListedOneMayCall) {
    struct Case {
        const char* origin;
        bool allowed;
    };
    const Case cases[] = {
        {"https://evil.example", false}, {"", false},  // no Origin: no browser's page
        {"http://127.0.0.1:1", false},   {"null", false}, {"https://bbs.example.org", true},
    };
    for (const Case& k : cases) {
        WsClient c;
        const bool connected = c.connect(web(), std::string(k.origin));
        EXPECT_EQ(connected, k.allowed) << k.origin;
        if (connected) {
            EXPECT_TRUE(c.expect("User-ID: ")) << c.excerpt();
        } else {
            EXPECT_EQ(RawUpgrade(web(), "127.0.0.1", k.origin).status(5s), "403") << k.origin;
        }
    }
    expect_board_unharmed();
}

// A page of another site whose name was pointed at the board's address
// (DNS rebinding) sends the board its own name as Host and Origin: no call.
// The board's own page calls at any name it answers to by default, by the
// scheme it speaks.
TEST_F(WebHostile, ACallMustNameTheBoardAndComeFromItsOwnPage) {
    const std::string p = std::to_string(web());
    struct Case {
        std::string host, origin;
        const char* status;
        const char* source = "127.0.0.1";
    };
    const Case cases[] = {
        {"evil.example:" + p, "http://evil.example:" + p, "403"},  // rebinding
        {"evil.example:" + p, "http://127.0.0.1:" + p, "403"},
        {"127.0.0.1:" + p, "http://evil.example:" + p, "403"},
        {"", "http://127.0.0.1:" + p, "403"},  // no Host at all
        {"127.0.0.1:" + p + ".evil.example", "http://127.0.0.1:" + p + ".evil.example", "403"},
        {"127.0.0.1:1", "http://127.0.0.1:1", "403"},                      // another port
        {"127.0.0.1:" + p, "https://127.0.0.1:" + p, "403", "127.0.0.2"},  // no HTTPS on HTTP
        {"127.0.0.1:" + p, "http://127.0.0.1:" + p, "101"},
        {"LocalHost:" + p, "http://localhost:" + p, "101"},
        {"[::1]:" + p, "http://[::1]:" + p, "101"},
        {"localhost", "http://localhost", "101"},  // the default port, left out
        {"127.0.0.1:" + p, "http://localhost:" + p, "101"},
    };
    for (const Case& k : cases) {
        RawUpgrade call(web(), k.source, k.origin.c_str(), k.host.c_str());
        EXPECT_EQ(call.status(5s), k.status) << k.host << " " << k.origin;
    }
    // Each place's refusals are logged once a minute: the first as it came.
    const std::string log = board_.server_log();
    EXPECT_NE(log.find("from 127.0.0.1 refused: host evil.example:" + p), std::string::npos) << log;
    EXPECT_EQ(testing_support::count_of(log, "from 127.0.0.1 refused"), 1u) << log;
    EXPECT_NE(log.find("from 127.0.0.2 refused: origin https://127.0.0.1:" + p), std::string::npos)
        << log;
    expect_board_unharmed();
}

// A board behind a proxy lists its public name: that name calls, the
// defaults no longer do.
class WebHostileNamed : public WebHostile {
  protected:
    void configure() override {
        WebHostile::configure();
        board_.set_option("hosts", "[\"bbs.example.org\"]");
    }
};

TEST_F(WebHostileNamed, OnlyTheListedNameCalls) {
    const std::string p = std::to_string(web());
    EXPECT_EQ(
        RawUpgrade(web(), "127.0.0.1", "http://bbs.example.org", "bbs.example.org").status(5s),
        "101");
    EXPECT_EQ(
        RawUpgrade(web(), "127.0.0.1", "https://bbs.example.org", ("BBS.example.org:" + p).c_str())
            .status(5s),
        "101");  // listed in origins
    EXPECT_EQ(RawUpgrade(web(), "127.0.0.1").status(5s), "403");
    EXPECT_EQ(
        RawUpgrade(web(), "127.0.0.1", "http://bbs.example.org", "bbs.example.org:8443").status(5s),
        "403");
    expect_board_unharmed();
}

// With a certificate: TLS 1.2 and 1.3 only, TLS 1.2 with forward-secret AEAD
// suites alone, and every answer tells the browser to keep to HTTPS.
class WebHttps : public WebHostile {
  protected:
    void configure() override {
        WebHostile::configure();
        ASSERT_TRUE(make_certificate(board_.data_dir(), "web"));
        board_.set_option("certificate", "\"web.crt\"");
        board_.set_option("key", "\"web.key\"");
    }
};

TEST_F(WebHttps, OnlyCurrentTlsIsSpoken) {
    struct Case {
        const char* options;
        bool connects;
    };
    const Case cases[] = {
        {"", true},
        {"-tls1_3", true},
        {"-tls1_2", true},
        {"-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true},
        {"-tls1_2 -cipher AES128-SHA", false},            // static RSA, CBC
        {"-tls1_2 -cipher AES128-GCM-SHA256", false},     // static RSA, AEAD
        {"-tls1_2 -cipher ECDHE-RSA-AES128-SHA", false},  // CBC
        {"-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256", false},
        {"-tls1_1 -cipher DEFAULT@SECLEVEL=0", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(s_client_connects(web(), k.options), k.connects) << k.options;
    expect_board_unharmed();
}

TEST_F(WebHttps, EveryAnswerCarriesStrictTransportSecurity) {
    const std::string p = std::to_string(web());
    const std::string host = "Host: 127.0.0.1:" + p + "\r\nConnection: close\r\n";
    const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"page", "GET / HTTP/1.1\r\n" + host + "\r\n", " 200 "},
        {"not found", "GET /secret HTTP/1.1\r\n" + host + "\r\n", " 404 "},
        {"call from the HTTPS page",
         "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nOrigin: https://127.0.0.1:" + p +
             "\r\n" + upgrade + "\r\n",
         " 101 "},
        {"call from a plain page",
         "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p + "\r\n" +
             upgrade + "\r\n",
         " 403 "},
    };
    for (const Case& k : cases) {
        const std::string head = https_answer_head(web(), k.request);
        EXPECT_EQ(head.substr(8, 5), k.status) << k.name << ":\n" << head;
        EXPECT_NE(head.find("\r\nStrict-Transport-Security: max-age=31536000\r\n"),
                  std::string::npos)
            << k.name << ":\n"
            << head;
    }
    expect_board_unharmed();
}

TEST_F(WebHostile, MessagesBeyondTheLimitEndTheCall) {
    // Keys, a control message, and text that is no UTF-8.
    const std::string too_long(4097, 'k');
    for (int kind = 0; kind < 3; ++kind) {
        WsClient c;
        ASSERT_TRUE(c.connect(web()));
        ASSERT_TRUE(c.expect("User-ID: ")) << c.excerpt();
        if (kind == 0) c.send_keys(too_long);
        if (kind == 1) c.send_binary(too_long);
        if (kind == 2) c.send_keys("\xff\xfe");
        EXPECT_TRUE(c.closed_by_board()) << kind;
    }
    // Sizes out of bounds or malformed are ignored; the call goes on.
    WsClient c;
    ASSERT_TRUE(c.connect(web()));
    for (const char* size : {"size 0 0", "size 99999 24", "size 80", "width 80 24"})
        ASSERT_TRUE(c.send_binary(size));
    ASSERT_TRUE(c.expect("User-ID: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line("Alice"));
    EXPECT_TRUE(c.expect("Password: ")) << c.excerpt();
    c.close();
    expect_board_unharmed();
}

TEST_F(WebHostile, AThousandConnectionsOnThirtyTwoLines) {
    std::vector<std::unique_ptr<RawUpgrade>> calls;
    for (int i = 0; i < 1000; ++i)
        calls.push_back(std::make_unique<RawUpgrade>(web(), "127.0." + std::to_string(1 + i / 200) +
                                                                "." + std::to_string(1 + i % 200)));
    int accepted = 0, busy = 0, other = 0;
    for (auto& c : calls) {
        const std::string s = c->status(20s);
        if (s == "101")
            ++accepted;
        else if (s == "503")
            ++busy;
        else
            ++other;
    }
    // They wait in the hall, turned away at random once it is three quarters full,
    // never past its slots; the rest are told to call again.
    EXPECT_GE(accepted, 3 * kLogonSlots / 4) << busy << " busy, " << other << " other";
    EXPECT_LE(accepted, kLogonSlots) << busy << " busy, " << other << " other";
    EXPECT_EQ(accepted + busy, 1000) << other << " other";
    EXPECT_TRUE(none_on_a_line(who())) << who();
    calls.clear();
    expect_board_unharmed();
}

TEST_F(WebHostile, ACallerThatNeverReadsIsDropped) {
    auto c = std::make_unique<WsClient>();
    // A small window backs the board's output up soon; the typing then lies
    // ahead of it, which the board must not let pile up before its commit
    // either (it held 57 MB for this caller when it did).
    c->set_receive_buffer(16 * 1024);
    web_log_on(*c, kAlice, kAlicePassword);
    // Menus asked for again and again, none read: the board's output backs up.
    std::string flood;
    for (int i = 0; i < 2000; ++i)
        flood += "?\r";
    bool dropped = false;
    for (int round = 0; round < 400 && !dropped; ++round) {
        if (!c->send_keys(flood)) {
            ADD_FAILURE() << "send failed at round " << round;
            break;
        }
        dropped = board_.server_log().find("dropped: output not read") != std::string::npos;
    }
    // What the board has still to read comes out behind the rest.
    for (int i = 0; i < 200 && !dropped; ++i) {
        std::this_thread::sleep_for(100ms);
        dropped = board_.server_log().find("dropped: output not read") != std::string::npos;
    }
    EXPECT_TRUE(dropped) << board_.server_log();
    EXPECT_TRUE(wait_for_lines(0)) << who();
    c.reset();
    expect_board_unharmed(kLogonChanges);
}

// The board's output is on its way (menus asked for faster than a small
// window takes them) when the caller hangs up, and then when the board
// stops: each line is let go, the next caller is served, and the board ends
// cleanly.
TEST_F(WebHostile, HangUpsAndAStopWhileOutputIsOnItsWay) {
    std::string flood;
    for (int i = 0; i < 300; ++i)
        flood += "?\r";
    const auto flooding = [&](WsClient& c, const std::string& user, const std::string& password) {
        c.set_receive_buffer(16 * 1024);
        web_log_on(c, user, password);
        ASSERT_TRUE(c.send_keys(flood));
        ASSERT_TRUE(c.expect("Select: ")) << c.excerpt();  // the first of the menus
    };
    for (int i = 0; i < 3; ++i) {
        WsClient c;
        flooding(c, kAlice, kAlicePassword);
        c.close();
        ASSERT_TRUE(wait_for_lines(0)) << who();
    }
    expect_board_unharmed(kLogonChanges);
    WsClient a, b;
    flooding(a, kAlice, kAlicePassword);
    flooding(b, kBob, kBobPassword);
    std::string error;
    EXPECT_TRUE(board_.stop(error)) << error;
    EXPECT_TRUE(a.closed_by_board());
    EXPECT_TRUE(b.closed_by_board());
}

TEST_F(WebHostile, TheListenerAnswersOnlyWhatItKnows) {
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::string host = "Host: 127.0.0.1\r\nConnection: close\r\n";
    const Case cases[] = {
        {"page", "GET / HTTP/1.1\r\n" + host + "\r\n", 200},
        {"query ignored", "GET /status?x=1 HTTP/1.1\r\n" + host + "\r\n", 200},
        {"head", "HEAD /status.json HTTP/1.1\r\n" + host + "\r\n", 200},
        {"unknown", "GET /secret HTTP/1.1\r\n" + host + "\r\n", 404},
        {"dot segments", "GET /../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
        {"encoded", "GET /%2e%2e/board.toml HTTP/1.1\r\n" + host + "\r\n", 404},
        {"a file of the board", "GET /board.toml HTTP/1.1\r\n" + host + "\r\n", 404},
        {"post", "POST / HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\nhi", 405},
        {"delete", "DELETE /status HTTP/1.1\r\n" + host + "\r\n", 405},
        {"ws without upgrade", "GET /ws HTTP/1.1\r\n" + host + "\r\n", 400},
        {"huge header",
         "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"huge body",
         "GET / HTTP/1.1\r\n" + host + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'b'),
         413},
    };
    for (const Case& k : cases) {
        auto a = http_request(web(), k.request);
        EXPECT_EQ(a.status, k.status) << k.name;
        EXPECT_EQ(a.headers.count("server"), 0u) << k.name;
        EXPECT_EQ(a.headers.count("strict-transport-security"), 0u) << k.name;
        EXPECT_EQ(a.headers["x-content-type-options"], "nosniff") << k.name;
        EXPECT_NE(a.headers["content-security-policy"].find("default-src 'none'"),
                  std::string::npos)
            << k.name;
        if (k.status == 405) {
            EXPECT_EQ(a.headers["allow"], "GET, HEAD") << k.name;
        }
    }
    const auto page = http_get(web(), "/");
    EXPECT_NE(page.body.find("<title>"), std::string::npos);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos) << "no inline script";
    auto head = http_get(web(), "/status", "HEAD");
    EXPECT_TRUE(head.body.empty());
    EXPECT_NE(head.headers["content-length"], "0");
    const auto xterm = http_get(web(), "/xterm.js");
    EXPECT_NE(xterm.body.find("window.Terminal"), std::string::npos);
    expect_board_unharmed();
}

}  // namespace
}  // namespace hostile

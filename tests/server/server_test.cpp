// The server in this process on a virtual clock: its waits end when the
// board's clock says so, and nothing wakes it while nothing is due.
#include "server/server.h"

#include "accounts/account_layout.h"
#include "accounts/account_store.h"
#include "accounts/passwords.h"
#include "control/commands.h"
#include "core/local_time.h"
#include "events/clock.h"
#include "host/board.h"
#include "libssh_session.h"
#include "ssh/front_end.h"
#include "telnet/front_end.h"
#include "text_count.h"
#include "web/front_end.h"
#include "ws_client.h"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <libssh/libssh.h>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const std::string kPassword = "sesame-42";
// Telnet commands and nothing typed: a NOP, and an offer the board declines
// (its WONT shows the board has read them).
const std::string kNopAndOffer = "\xff\xf1\xff\xfd\x63";
const std::string kDeclined = "\xff\xfc\x63";

// A telnet caller that reads what comes and ignores the negotiation. Like a
// terminal it sends something at once (a NOP), unless told to keep silent.
class Caller {
  public:
    // `from`: a loopback address of its own to call from, instead of 127.0.0.1.
    explicit Caller(unsigned short port, bool silent = false, const std::string& from = "") {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (!from.empty()) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from.c_str(), &source.sin_addr);
            if (bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0 && !silent) send("\xff\xf1");
    }
    ~Caller() {
        if (fd_ >= 0) close(fd_);
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    void send(const std::string& text) {
        ASSERT_EQ(write(fd_, text.data(), text.size()), ssize_t(text.size()));
    }
    // Reads until `text` has come since the last expect; false on time-out or
    // end of the connection.
    bool expect(const std::string& text) {
        while (seen_.find(text) == std::string::npos)
            if (!read_some()) return false;
        seen_.erase(0, seen_.find(text) + text.size());
        return true;
    }
    // Reads until one of the texts has come (kept for rest()); which, or
    // none on time-out or end of the connection.
    std::string first_of(const std::vector<std::string>& texts) {
        for (;;) {
            for (const std::string& text : texts)
                if (seen_.find(text) != std::string::npos) return text;
            if (!read_some()) return "";
        }
    }
    // Reads to the end of the connection; false when it stays open.
    bool closed_by_board() {
        while (read_some()) {
        }
        return eof_;
    }
    const std::string& rest() const { return seen_; }

  private:
    bool read_some() {
        if (fd_ < 0 || eof_) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        seen_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool eof_ = false;
    std::string seen_;
};

// `who`'s rows, below its header.
std::string without_header(const std::string& who) {
    EXPECT_TRUE(who.starts_with("LINE  USER-ID ")) << who;
    const auto end = who.find('\n');
    return end == std::string::npos ? "" : who.substr(end + 1);
}

// Alice logs on and reaches the main menu.
void log_on_alice(Caller& caller) {
    ASSERT_TRUE(caller.expect("User-ID: "));
    caller.send("Alice\r\n");
    ASSERT_TRUE(caller.expect("Password: "));
    caller.send(kPassword + "\r\n");
    ASSERT_TRUE(caller.expect("Select: ")) << caller.rest();
}

// A caller at the first prompt, heard by the board before the clock moves:
// not a silent connection.
void wait_at_the_first_prompt(Caller& caller) {
    ASSERT_TRUE(caller.expect("User-ID: "));
    caller.send(kNopAndOffer);
    ASSERT_TRUE(caller.expect(kDeclined));
}

// A board with no module in a temporary directory, its output going to the
// server as the board's program wires it.
class ServerOnVirtualClock : public ::testing::Test {
  protected:
    static void log_on(Caller& caller) { log_on_alice(caller); }
    void SetUp() override {
        std::string dir = "/tmp/quendril-server-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        board::BoardConfig bc;
        bc.data_dir = dir_;
        bc.lines = 4;
        clock_ = std::make_unique<board::events::VirtualClock>(1767225600, scale_);
        bc.clock = clock_.get();
        bc.deliver = [this](int channel, std::string_view bytes) {
            if (server_) server_->deliver(channel, bytes);
        };
        board_ = std::make_unique<board::Board>(bc);
        const board::Status opened = board_->open();
        ASSERT_TRUE(opened) << opened.error();
        settings_.port = 0;            // any free port
        settings_.ssh_enabled = ssh_;  // alone, telnet: the SSH port is the machine's
        settings_.ssh_port = 0;
        settings_.web_enabled = web_;  // nor the web's, unless asked
        settings_.web_port = 0;
        settings_.idle_minutes = idle_minutes_;
        settings_.logon_minutes = 5;
        configure();
        // One member, with a hash that is quick to check.
        AccountRecord member = board::accounts::make_account("Alice", 0, 0, "USER", 0);
        board::accounts::set_password_hash(
            member,
            board::accounts::hash_password(kPassword, board::accounts::PasswordPolicy::fastest()));
        board_->transaction([&] { ASSERT_TRUE(board_->accounts().insert(member)); });
        server_ = std::make_unique<board::server::Server>(*board_, settings_, dir_);
        // As serve puts them together: telnet, then what board.toml turns on.
        auto& parts = server_->front_end_parts();
        telnet_ = &server_->add(std::make_unique<board::telnet::FrontEnd>(parts));
        if (ssh_)
            ssh_front_ = &server_->add(std::make_unique<board::ssh::FrontEnd>(parts, ssh_options_));
        if (web_) web_front_ = &server_->add(std::make_unique<board::web::FrontEnd>(parts));
        thread_ = std::thread([this] {
            if (board::Status served = server_->run(); !served) ADD_FAILURE() << served.error();
        });
        port_ = on_loop([this] { return telnet_->port(); });
        ASSERT_NE(port_, 0);
    }
    // Settings of the case, before the server starts.
    virtual void configure() {}
    void TearDown() override {
        if (thread_.joinable()) {
            boost::asio::post(server_->loop(), [this] { server_->stop(); });
            thread_.join();
        }
        server_.reset();
        board_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Runs fn on the server's thread as one turn of its loop; its result.
    template <class F> auto on_loop(F fn) -> decltype(fn()) {
        auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
        auto result = task->get_future();
        boost::asio::post(server_->loop(), [task] { (*task)(); });
        if (result.wait_for(10s) != std::future_status::ready) throw std::runtime_error("stuck");
        return result.get();
    }
    // `who`'s rows as the board's thread answers it.
    std::string who_rows() {
        return without_header(on_loop([this] { return server_->who(); }));
    }
    void advance_ms(int64_t ms) {
        on_loop([&] { clock_->advance_ms(ms); });
    }
    uint64_t wakes() {
        return on_loop([this] { return server_->wakes(); });
    }
    // Waits (in real time) until the server has woken `n` times.
    bool woken(uint64_t n) {
        for (int i = 0; i < 500 && wakes() < n; ++i)
            std::this_thread::sleep_for(10ms);
        return wakes() >= n;
    }

    std::filesystem::path dir_;
    double scale_ = 1;  // the calendar's speed
    std::unique_ptr<board::events::VirtualClock> clock_;
    std::unique_ptr<board::Board> board_;
    board::config::Settings settings_;
    std::unique_ptr<board::server::Server> server_;
    board::lines::FrontEnd* telnet_ = nullptr;
    board::lines::FrontEnd* ssh_front_ = nullptr;
    board::lines::FrontEnd* web_front_ = nullptr;
    std::thread thread_;
    unsigned short port_ = 0;
    bool ssh_ = false;  // SSH too, on a port of the system's choosing
    board::ssh::KeyExchangeOptions ssh_options_;
    bool web_ = false;  // the web front end too, likewise
    int idle_minutes_ = 2;
};

constexpr int64_t kIdleMs = 2 * 60'000;
constexpr int64_t kLogonMs = 5 * 60'000;

TEST_F(ServerOnVirtualClock, AnIdleCallerIsLetGoOnlyOnceTheIdleTimeHasPassed) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(wait_at_the_first_prompt(caller));
    advance_ms(kIdleMs);  // the limit itself is not beyond it
    // Warned a minute before, the prompt drawn again after the warning.
    ASSERT_TRUE(caller.expect("unless you press a key.\r\nUser-ID: ")) << caller.rest();
    caller.send("\r\n");  // an empty line: the prompt again, from a line still on
    ASSERT_TRUE(caller.expect("User-ID: ")) << caller.rest();
    advance_ms(kIdleMs);  // input started the wait anew
    EXPECT_NE(who_rows(), "");
    advance_ms(1);
    EXPECT_TRUE(caller.expect("You have been idle too long. Goodbye.")) << caller.rest();
    EXPECT_TRUE(caller.closed_by_board());
    EXPECT_EQ(who_rows(), "");
}

TEST_F(ServerOnVirtualClock, TelnetCommandsAreNoInputForTheIdleTime) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(wait_at_the_first_prompt(caller));
    advance_ms(kIdleMs - 1);
    caller.send(kNopAndOffer);
    ASSERT_TRUE(caller.expect(kDeclined));
    advance_ms(2);
    EXPECT_TRUE(caller.expect("You have been idle too long. Goodbye.")) << caller.rest();
    EXPECT_TRUE(caller.closed_by_board());
}

TEST_F(ServerOnVirtualClock, ACallerWhoDoesNotLogOnInTimeIsLetGoHoweverBusy) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(wait_at_the_first_prompt(caller));
    // A key a minute keeps the caller from being idle, never logged on.
    for (int64_t at = 60'000; at < kLogonMs; at += 60'000) {
        advance_ms(60'000);
        caller.send("A");
        caller.send(kNopAndOffer);
        ASSERT_TRUE(caller.expect(kDeclined)) << "at " << at << ": " << caller.rest();
    }
    advance_ms(60'000);  // the limit itself is not beyond it
    EXPECT_NE(who_rows(), "");
    advance_ms(1);
    EXPECT_TRUE(caller.expect("You did not log on in time. Goodbye.")) << caller.rest();
    EXPECT_TRUE(caller.closed_by_board());
    EXPECT_EQ(who_rows(), "");
}

TEST_F(ServerOnVirtualClock, TheLogonLimitEndsWithTheLogon) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(log_on(caller));
    for (int64_t at = 0; at <= 2 * kLogonMs; at += 60'000) {
        advance_ms(60'000);
        caller.send("\r\n");
        ASSERT_TRUE(caller.expect("Select: ")) << "at " << at << ": " << caller.rest();
    }
    EXPECT_EQ(caller.rest().find("in time"), std::string::npos) << caller.rest();
}

// Lines count occupied in who.
int lines_in_use(const std::string& who) {
    return static_cast<int>(std::count(who.begin(), who.end(), '\n'));
}

// A connection that sends nothing at all is closed at the silence limit; one
// that sent a terminal's negotiation is not.
TEST_F(ServerOnVirtualClock, ASilentConnectionIsClosedAtTheSilenceLimit) {
    Caller silent(port_, true);
    Caller terminal(port_);
    ASSERT_TRUE(silent.expect("User-ID: "));
    ASSERT_TRUE(terminal.expect("User-ID: "));
    advance_ms(int64_t{settings_.silence_seconds} * 1000 - 1);
    EXPECT_EQ(lines_in_use(who_rows()), 2);
    advance_ms(1);
    EXPECT_TRUE(silent.closed_by_board());
    EXPECT_EQ(lines_in_use(who_rows()), 1);
}

// Connections not logged on from one address are bounded; a caller who logs
// on leaves room for the next.
TEST_F(ServerOnVirtualClock, ConnectionsNotLoggedOnFromOneAddressAreBounded) {
    on_loop([this] { settings_.connections_per_address = 2; });
    Caller first(port_), second(port_);
    ASSERT_TRUE(first.expect("User-ID: "));
    ASSERT_TRUE(second.expect("User-ID: "));
    Caller third(port_);
    EXPECT_TRUE(third.expect(
        "Too many calls from your address are logging on. Please call again later.\r\n"))
        << third.rest();
    EXPECT_TRUE(third.closed_by_board());
    first.send("Alice\r\n");
    ASSERT_TRUE(first.expect("Password: "));
    first.send(kPassword + "\r\n");
    ASSERT_TRUE(first.expect("Select: ")) << first.rest();
    Caller fourth(port_);
    EXPECT_TRUE(fourth.expect("User-ID: ")) << fourth.rest();
}

TEST_F(ServerOnVirtualClock, AModuleTimerRunsInTheTurnItFallsDue) {
    ASSERT_TRUE(woken(1));  // the look at the daily cleanup at the start
    const uint64_t before = wakes();
    on_loop([this] { board_->scheduler().schedule(clock_->calendar_ms(), 5, -1, [] {}); });
    advance_ms(4'999);
    // Nothing is due: nothing wakes the server, however long it is left.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(wakes(), before);
    EXPECT_EQ(on_loop([this] { return board_->scheduler().size(); }), 1u);
    advance_ms(1);
    ASSERT_TRUE(woken(before + 1));
    EXPECT_EQ(on_loop([this] { return board_->scheduler().size(); }), 0u);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(wakes(), before + 1);
}

// A rehearsal's calendar runs 60 times as fast; a person's limits do not.
// Each case starts a caller, and a module timer due after the limit's length
// in calendar seconds: the timer runs at a sixtieth of it, while the limit
// holds until its first real millisecond past.
struct HumanLimit {
    const char* name;
    std::function<void(Caller&)> begin;  // the caller's part, from the connection on
    int64_t limit_ms;                    // its first real millisecond past, after begin
    std::string text;                    // what ends the wait; empty: the board hangs up
    bool silent = false;                 // the caller sends nothing at all
};

void PrintTo(const HumanLimit& h, std::ostream* os) {
    *os << h.name;
}

constexpr double kRehearsal = 60;
constexpr int64_t kRehearsalIdleMs = 10 * 60'000;  // beyond the logon limit

void wrong_password_then_right(Caller& caller) {
    ASSERT_TRUE(caller.expect("User-ID: "));
    caller.send("Alice\r\n");
    ASSERT_TRUE(caller.expect("Password: "));
    caller.send("not-" + kPassword + "\r\n");
    ASSERT_TRUE(caller.expect("wrong user-id or password")) << caller.rest();
    ASSERT_TRUE(caller.expect("User-ID: ")) << caller.rest();
    caller.send("Alice\r\n");
    ASSERT_TRUE(caller.expect("Password: "));
    caller.send(kPassword + "\r\n");
}

const HumanLimit human_limits[] = {
    {"LogonTime", wait_at_the_first_prompt, kLogonMs + 1, "You did not log on in time. Goodbye."},
    {"IdleWarning", log_on_alice, kRehearsalIdleMs - 60'000 + 1, "unless you press a key."},
    {"IdleTime", log_on_alice, kRehearsalIdleMs + 1, "You have been idle too long. Goodbye."},
    {"ThrottleDelay", wrong_password_then_right, 250, "Select: "},
    {"Silence", [](Caller&) {}, int64_t{board::config::Settings{}.silence_seconds} * 1000, "",
     true},
};

class Rehearsal : public ServerOnVirtualClock, public ::testing::WithParamInterface<HumanLimit> {
  protected:
    void SetUp() override {
        scale_ = kRehearsal;
        idle_minutes_ = static_cast<int>(kRehearsalIdleMs / 60'000);
        ServerOnVirtualClock::SetUp();
    }
};

TEST_P(Rehearsal, APersonsLimitHoldsInRealTimeWhileTheCalendarRunsAhead) {
    const HumanLimit& h = GetParam();
    Caller caller(port_, h.silent);
    ASSERT_NO_FATAL_FAILURE(h.begin(caller));
    const int timer_seconds = static_cast<int>(std::max<int64_t>(1, h.limit_ms / 1000));
    const int64_t timer_real_ms = on_loop([&] {
        board_->scheduler().schedule(clock_->calendar_ms(), timer_seconds, -1, [] {});
        return clock_->real_ms_at(clock_->calendar_ms() + timer_seconds * 1000) - clock_->now_ms();
    });
    ASSERT_LT(timer_real_ms, h.limit_ms - 1);
    // The calendar's event comes at its scale: the timer has run.
    advance_ms(timer_real_ms);
    for (int i = 0; i < 500 && on_loop([this] { return board_->scheduler().size(); }) > 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(on_loop([this] { return board_->scheduler().size(); }), 0u);
    // The person's limit holds a millisecond before.
    advance_ms(h.limit_ms - 1 - timer_real_ms);
    if (h.silent) {
        EXPECT_EQ(lines_in_use(who_rows()), 1);
    } else {
        caller.send(kNopAndOffer);  // a round trip: the board has had its turn
        ASSERT_TRUE(caller.expect(kDeclined)) << caller.rest();
        EXPECT_EQ(caller.rest().find(h.text), std::string::npos) << caller.rest();
    }
    advance_ms(1);
    if (h.text.empty()) {
        EXPECT_TRUE(caller.closed_by_board());
    } else {
        EXPECT_TRUE(caller.expect(h.text)) << caller.rest();
    }
}

INSTANTIATE_TEST_SUITE_P(Scaled, Rehearsal, ::testing::ValuesIn(human_limits),
                         [](const auto& test) { return std::string(test.param.name); });

// One password check at a time, two more waiting their turn.
class BurstOnVirtualClock : public ServerOnVirtualClock {
  protected:
    void SetUp() override {
        settings_.logons_in_progress = 1;
        settings_.logons_waiting = 2;
        ServerOnVirtualClock::SetUp();
    }
};

// Four passwords in one turn of the loop (a line for each): one is checked,
// two wait and are told so once, each is answered in its turn and logs on;
// only the one past the line is told the board is busy.
TEST_F(BurstOnVirtualClock, LogonsPastTheChecksWaitAndOnlyThosePastTheLineAreBusy) {
    constexpr int kCallers = 4;
    const std::string kWait = "Many callers are logging on; please wait a moment.";
    const std::string kBusy = "The board is busy, please call again in a minute.";
    on_loop([this] {
        for (int i = 0; i < kCallers; ++i) {
            AccountRecord a =
                board::accounts::make_account("Burst" + std::to_string(i), 0, 0, "USER", 0);
            board::accounts::set_password_hash(
                a, board::accounts::hash_password(kPassword,
                                                  board::accounts::PasswordPolicy::fastest()));
            board_->transaction([&] { board_->accounts().insert(a); });
        }
    });
    // From addresses of their own: guesses from one address wait in one line.
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.push_back(
            std::make_unique<Caller>(port_, false, "127.0.0." + std::to_string(10 + i)));
        Caller& c = *callers.back();
        ASSERT_TRUE(c.expect("User-ID: ")) << c.rest();
        c.send("Burst" + std::to_string(i) + "\r\n");
        ASSERT_TRUE(c.expect("Password: ")) << c.rest();
    }
    // The loop held while every password goes out, so that all come at once.
    std::promise<void> holding, release;
    boost::asio::post(server_->loop(), [&] {
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    for (auto& c : callers)
        c->send(kPassword + "\r\n");
    release.set_value();
    int on = 0, busy = 0, told = 0;
    for (auto& c : callers) {
        const std::string answer = c->first_of({"Select: ", kBusy});
        ASSERT_NE(answer, "") << c->rest();
        const std::size_t notices = testing_support::count_of(c->rest(), kWait);
        EXPECT_LE(notices, answer == kBusy ? 0u : 1u) << c->rest();
        told += static_cast<int>(notices);
        (answer == kBusy ? busy : on)++;
    }
    EXPECT_EQ(on, 3);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(told, 2);
}

// An SSH client in this process (libssh's) for what comes before the logon.
class SshClient {
  public:
    explicit SshClient(unsigned short port)
        : s_(testing_support::loopback_ssh_session(port, "Alice")) {}
    ~SshClient() {
        if (channel_) ssh_channel_free(channel_);
        ssh_disconnect(s_);
        ssh_free(s_);
    }
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    // The key exchange, done.
    bool connect() { return ssh_connect(s_) == SSH_OK; }
    // An authentication with no password: refused by the board's line, so
    // the line is there once this returns.
    bool refused_none() { return ssh_userauth_none(s_, nullptr) == SSH_AUTH_DENIED; }
    // Alice logs on with a terminal and reaches the main menu.
    bool log_on() {
        if (!connect() || ssh_userauth_password(s_, nullptr, kPassword.c_str()) != SSH_AUTH_SUCCESS)
            return false;
        channel_ = ssh_channel_new(s_);
        return channel_ && ssh_channel_open_session(channel_) == SSH_OK &&
               ssh_channel_request_pty_size(channel_, "xterm", 80, 24) == SSH_OK &&
               ssh_channel_request_shell(channel_) == SSH_OK && expect("Select: ");
    }
    bool expect(std::string_view text) {
        std::string seen;
        char buf[4096];
        while (seen.find(text) == std::string::npos) {
            const int n = ssh_channel_read_timeout(channel_, buf, sizeof buf, 0, 10'000);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool type(std::string_view keys) {
        return ssh_channel_write(channel_, keys.data(), static_cast<uint32_t>(keys.size())) ==
               static_cast<int>(keys.size());
    }
    // The room the board's side gives for typing, as it stands once the board
    // has answered a request sent after all that was typed (the board's
    // libssh answers in order, a window it opened before the answer).
    uint32_t room_for_typing() {
        ssh_channel_request_env(channel_, "LANG", "C");  // refused; only the answer counts
        return ssh_channel_window_size(channel_);
    }
    // Reads to the end of the connection; false when it stays open.
    bool closed_by_board() {
        char buf[4096];
        for (;;) {
            pollfd p{ssh_get_fd(s_), POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return false;
            const ssize_t n = read(p.fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
            if (n < 0) return false;
        }
    }

  private:
    ssh_session s_;
    ssh_channel channel_ = nullptr;
};

class SshOnVirtualClock : public ServerOnVirtualClock {
  protected:
    void SetUp() override {
        ssh_ = true;
        idle_minutes_ = 10;  // beyond the logon limit, which is what counts here
        ServerOnVirtualClock::SetUp();
    }
    unsigned short ssh_port() {
        return on_loop([this] { return ssh_front_->port(); });
    }
    // Waits (in real time) until `who` lists `n` connections.
    bool listed(long n) {
        for (int i = 0; i < 500; ++i) {
            const std::string who = who_rows();
            if (std::count(who.begin(), who.end(), '\n') == n) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    bool nobody_listed() { return listed(0); }
};

// A client that does its key exchange and never authenticates holds its
// line no longer than a telnet caller who never logs on.
TEST_F(SshOnVirtualClock, AClientThatDoesNotAuthenticateInTimeIsLetGo) {
    SshClient client(ssh_port());
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.refused_none());
    advance_ms(kLogonMs);  // the limit itself is not beyond it
    EXPECT_NE(who_rows(), "");
    advance_ms(1);
    EXPECT_TRUE(client.closed_by_board());
    EXPECT_TRUE(nobody_listed());
}

// A caller who types on without pause while the board's thread is busy is
// held back by the channel's window, which opens no further until the board
// has taken what came; once it has, the typing goes on where it was.
TEST_F(SshOnVirtualClock, TypingWhileTheBoardIsBusyIsHeldBackByTheWindow) {
    SshClient client(ssh_port());
    ASSERT_TRUE(client.log_on());
    std::promise<void> held, release;
    boost::asio::post(server_->loop(), [&held, done = release.get_future().share()] {
        held.set_value();
        done.wait();
    });
    held.get_future().wait();
    // Control keys, which the main menu ignores.
    constexpr std::size_t kFlood = 32u << 20;
    std::size_t typed = 0;
    while (typed < kFlood) {
        const uint32_t room = client.room_for_typing();
        if (room == 0) break;
        ASSERT_TRUE(client.type(std::string(room, '\x01')));
        typed += room;
    }
    release.set_value();
    // The window's first room and one enlargement at most.
    EXPECT_LT(typed, std::size_t{4} << 20) << "the board took typing while busy";
    ASSERT_TRUE(client.type("X"));
    EXPECT_TRUE(client.expect("Goodbye!"));
}

// The client's greeting and its key exchange are limited in real time (a
// person's and the network's time, not the board's calendar), on the key
// exchange's thread; the board's clock does not end them.
class SshKeyExchange : public SshOnVirtualClock {
  protected:
    void SetUp() override {
        settings_.ssh_banner_seconds = 2;
        SshOnVirtualClock::SetUp();
    }
};

TEST_F(SshKeyExchange, AClientThatSendsNoGreetingIsClosedAtItsLimit) {
    Caller caller(ssh_port(), true);
    ASSERT_TRUE(caller.expect("SSH-2.0-"));  // the board greets first
    // Listed as logging on while its key exchange waits.
    EXPECT_NE(on_loop([this] { return server_->who(); }).find("logging on"), std::string::npos);
    EXPECT_TRUE(caller.closed_by_board());
    EXPECT_TRUE(nobody_listed());
}

// Stopping the board ends the key exchanges under way: their sockets close.
TEST_F(SshKeyExchange, TheBoardStopsWithKeyExchangesUnderWay) {
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < 3; ++i) {
        callers.push_back(std::make_unique<Caller>(ssh_port(), true));
        callers.back()->send("SSH-2.0-OpenSSH_9.2\r\n");
        ASSERT_TRUE(callers.back()->expect("SSH-2.0-"));
    }
    boost::asio::post(server_->loop(), [this] { server_->stop(); });
    thread_.join();
    for (auto& caller : callers)
        EXPECT_TRUE(caller->closed_by_board());
}

// Key exchanges past those the board takes at once are refused before the
// board's greeting; a place that comes free is taken again.
class SshKeyExchangesFull : public SshOnVirtualClock {
  protected:
    void SetUp() override {
        ssh_options_.at_once = 1;
        SshOnVirtualClock::SetUp();
    }
};

TEST_F(SshKeyExchangesFull, AConnectionPastThemIsRefusedAtOnce) {
    auto first = std::make_unique<Caller>(ssh_port(), true);
    ASSERT_TRUE(first->expect("SSH-2.0-"));
    Caller second(ssh_port(), true);
    EXPECT_TRUE(second.closed_by_board());
    EXPECT_EQ(second.rest(), "");
    first.reset();
    ASSERT_TRUE(nobody_listed());
    Caller third(ssh_port(), true);
    EXPECT_TRUE(third.expect("SSH-2.0-"));
}

// A key exchange held half-way on its thread holds nobody else: the loop
// logs a telnet caller on meanwhile, and the key exchange then goes on to
// its end. None of its work runs on the loop's thread.
class SshKeyExchangeHeld : public SshOnVirtualClock {
  protected:
    void SetUp() override {
        ssh_options_.step = [this](ssh_session_struct* s) {
            std::unique_lock lock(mutex_);
            ++steps_;
            if (std::this_thread::get_id() == loop_thread_) ++steps_on_loop_;
            // Held once the client's greeting is in: its key exchange
            // follows, not yet read.
            if (held_ || ssh_get_clientbanner(s) == nullptr) return;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        };
        SshOnVirtualClock::SetUp();
        const auto loop_thread = on_loop([] { return std::this_thread::get_id(); });
        std::lock_guard lock(mutex_);
        loop_thread_ = loop_thread;
    }
    void TearDown() override {
        release();
        SshOnVirtualClock::TearDown();
    }
    bool wait_held() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id loop_thread_;
    int steps_ = 0, steps_on_loop_ = 0;
    bool held_ = false, released_ = false;
};

TEST_F(SshKeyExchangeHeld, TheLoopServesATelnetCallerMeanwhile) {
    auto ssh = std::async(std::launch::async, [port = ssh_port()] {
        SshClient client(port);
        return client.connect() && client.refused_none();
    });
    ASSERT_TRUE(wait_held());
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(log_on(caller));
    const std::string who = on_loop([this] { return server_->who(); });
    EXPECT_NE(who.find("logging on"), std::string::npos) << who;  // the SSH client, held
    EXPECT_EQ(ssh.wait_for(0s), std::future_status::timeout);
    release();
    EXPECT_TRUE(ssh.get());
    std::lock_guard lock(mutex_);
    EXPECT_GT(steps_, 1);
    EXPECT_EQ(steps_on_loop_, 0);
}

class WebOnVirtualClock : public ServerOnVirtualClock {
  protected:
    void SetUp() override {
        web_ = true;
        idle_minutes_ = 10;  // beyond the logon limit, which is what counts here
        ServerOnVirtualClock::SetUp();
    }
};

// A browser caller that opens the WebSocket and never logs on holds its line
// no longer than a telnet caller who does the same.
TEST_F(WebOnVirtualClock, ACallerWhoDoesNotLogOnInTimeIsLetGo) {
    const auto web_port = on_loop([this] { return web_front_->port(); });
    ASSERT_NE(web_port, 0);
    testing_support::WsClient caller;
    ASSERT_TRUE(caller.connect(web_port)) << caller.refused_status();
    ASSERT_TRUE(caller.send_size(80, 24));  // as the page does first thing
    ASSERT_TRUE(caller.expect("User-ID: ")) << caller.excerpt();
    advance_ms(kLogonMs);  // the limit itself is not beyond it
    EXPECT_NE(who_rows(), "");
    advance_ms(1);
    EXPECT_TRUE(caller.expect("You did not log on in time.")) << caller.excerpt();
    EXPECT_TRUE(caller.closed_by_board());
    EXPECT_EQ(who_rows(), "");
}

// Work that goes on in steps, each posting the next as it ends (a backup
// through the control socket), does not hold a caller's reply until the
// last step: a turn ends after a few milliseconds, and its output goes out.
TEST_F(ServerOnVirtualClock, ACallersReplyDoesNotWaitForWorkInManySteps) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(log_on(caller));
    constexpr int kSteps = 400;  // a millisecond each
    std::atomic<int> steps{0};
    std::function<void()> step = [&] {
        const auto until = std::chrono::steady_clock::now() + 1ms;
        while (std::chrono::steady_clock::now() < until) {
        }
        if (++steps < kSteps) boost::asio::post(server_->loop(), step);
    };
    boost::asio::post(server_->loop(), step);
    while (steps == 0)
        std::this_thread::yield();
    caller.send("\r\n");  // the menu again
    ASSERT_TRUE(caller.expect("Select: ")) << caller.rest();
    EXPECT_LT(steps, kSteps) << "the reply waited for every step";
    while (steps < kSteps)
        std::this_thread::yield();
}

// `who` through the control socket, as the sysop's command line asks it:
// what it wrote, or what went wrong.
std::string control_who(const std::filesystem::path& socket_path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::snprintf(to.sun_path, sizeof to.sun_path, "%s", socket_path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return "(no connection)";
    }
    const std::string request = board::control::to_hex("who") + "\n";
    std::string answer;
    if (write(fd, request.data(), request.size()) == ssize_t(request.size())) {
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    std::string out;
    std::istringstream lines(answer);
    bool ended = false;
    for (std::string line; std::getline(lines, line);) {
        std::string text;
        if (line.rfind("out ", 0) == 0 && board::control::from_hex(line.substr(4), text))
            out += text;
        ended = ended || line == "exit 0";
    }
    return ended ? out : "(no answer: " + answer + ")";
}

// `who` is answered while the board's thread is held, from what the board
// last published: byte for byte what it says when it is free, a caller
// logged on and one logging on.
TEST_F(ServerOnVirtualClock, WhoIsAnsweredWhileTheBoardIsBusy) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(log_on(caller));
    Caller logging_on(port_);
    ASSERT_TRUE(logging_on.expect("User-ID: "));
    const std::string free = on_loop([this] { return server_->who(); });
    ASSERT_EQ(lines_in_use(without_header(free)), 2) << free;
    std::promise<void> held, release;
    boost::asio::post(server_->loop(), [&held, done = release.get_future().share()] {
        held.set_value();
        done.wait();
    });
    held.get_future().wait();
    const std::string busy = control_who(dir_ / "control.sock");
    release.set_value();
    EXPECT_EQ(busy, free);
}

// The status page is answered while the board's thread is held by a long
// turn (a daily cleanup of a large raffle holds it for a tenth of a second):
// its figures are those the board last published, the logon counted.
TEST_F(WebOnVirtualClock, TheStatusPageIsAnsweredWhileTheBoardIsBusy) {
    const auto web_port = on_loop([this] { return web_front_->port(); });
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(log_on(caller));
    std::promise<void> held, release;
    boost::asio::post(server_->loop(), [&held, done = release.get_future().share()] {
        held.set_value();
        done.wait();
    });
    held.get_future().wait();
    const auto status = testing_support::http_request(
        web_port, "GET /status.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 5s);
    release.set_value();
    ASSERT_EQ(status.status, 200) << "not answered while the board was held";
    EXPECT_NE(status.body.find("\"lines\":4,\"lines_in_use\":1,\"lines_free\":3,\"callers\":1,"),
              std::string::npos)
        << status.body;
    // This hour's bar holds the logon.
    EXPECT_NE(status.body.find(",1]},\"next_cleanup\""), std::string::npos) << status.body;
}

// `who` names the front end each connection came in by, beside its address:
// a telnet caller logged on, an SSH client and a browser logging on.
class EveryFrontEnd : public SshOnVirtualClock {
  protected:
    void SetUp() override {
        web_ = true;
        SshOnVirtualClock::SetUp();
    }
};

TEST_F(EveryFrontEnd, WhoNamesEachConnectionsFrontEnd) {
    Caller telnet(port_);
    ASSERT_NO_FATAL_FAILURE(log_on(telnet));
    SshClient ssh(ssh_port());
    ASSERT_TRUE(ssh.connect());
    ASSERT_TRUE(ssh.refused_none());
    testing_support::WsClient web;
    ASSERT_TRUE(web.connect(on_loop([this] { return web_front_->port(); })));
    ASSERT_TRUE(web.send_size(80, 24));
    ASSERT_TRUE(web.expect("User-ID: ")) << web.excerpt();
    ASSERT_TRUE(listed(3));
    const std::string rows = who_rows();
    const std::vector<std::string> wanted{
        R"(\d+ +Alice +\d{4}-\d\d-\d\d \d\d:\d\d:\d\d +telnet +127\.0\.0\.1 +main menu)",
        R"(\d+ +- +- +ssh +127\.0\.0\.1 +logging on)",
        R"(\d+ +- +- +web +127\.0\.0\.1 +logging on)",
    };
    for (const std::string& pattern : wanted) {
        std::istringstream lines(rows);
        int matching = 0;
        for (std::string line; std::getline(lines, line);)
            matching += std::regex_match(line, std::regex(pattern));
        EXPECT_EQ(matching, 1) << pattern << "\n" << rows;
    }
}

// The board stops while each front end's last output is written, the board
// not yet told so (its post on the way back): the goodbye still goes out to
// every caller, behind that output. One I/O thread, held while the board
// writes, so that the moment is pinned.
class StopWithWritesUnderWay : public ServerOnVirtualClock {
  protected:
    void SetUp() override {
        ssh_ = web_ = true;
        idle_minutes_ = 10;
        settings_.io_threads = 1;
        ServerOnVirtualClock::SetUp();
    }
    // Runs `n` turns of the I/O thread's loop, one after the other: what its
    // completions post goes before the last.
    void io_turns(int n) {
        std::promise<void> done;
        std::function<void(int)> turn = [&](int left) {
            if (left == 0) return done.set_value();
            boost::asio::post(*io_, [&turn, left] { turn(left - 1); });
        };
        turn(n);
        done.get_future().wait();
    }
    boost::asio::io_context* io_ = nullptr;
};

TEST_F(StopWithWritesUnderWay, TheGoodbyeReachesTelnetSshAndWebCallers) {
    on_loop([this] {
        for (const char* name : {"Bob", "Carol"}) {
            AccountRecord a = board::accounts::make_account(name, 0, 0, "USER", 0);
            board::accounts::set_password_hash(
                a, board::accounts::hash_password(kPassword,
                                                  board::accounts::PasswordPolicy::fastest()));
            board_->transaction([&] { board_->accounts().insert(a); });
        }
    });
    Caller telnet(port_);
    ASSERT_TRUE(telnet.expect("User-ID: "));
    telnet.send("Carol\r\n");
    ASSERT_TRUE(telnet.expect("Password: "));
    telnet.send(kPassword + "\r\n");
    ASSERT_TRUE(telnet.expect("Select: ")) << telnet.rest();
    SshClient ssh(on_loop([this] { return ssh_front_->port(); }));
    ASSERT_TRUE(ssh.log_on());
    testing_support::WsClient web;
    ASSERT_TRUE(web.connect(on_loop([this] { return web_front_->port(); })));
    ASSERT_TRUE(web.send_size(80, 24));
    ASSERT_TRUE(web.expect("User-ID: ")) << web.excerpt();
    ASSERT_TRUE(web.send_line("Bob"));
    ASSERT_TRUE(web.expect("Password: ")) << web.excerpt();
    ASSERT_TRUE(web.send_line(kPassword));
    ASSERT_TRUE(web.expect("Select: ")) << web.excerpt();

    io_ = &server_->front_end_parts().io.next();  // the only one
    // The logons' output is written and the board told so: no line writes.
    io_turns(64);
    on_loop([] {});
    std::promise<void> io_held, io_go, board_held, board_go;
    boost::asio::post(*io_, [&io_held, go = io_go.get_future().share()] {
        io_held.set_value();
        go.wait();
    });
    io_held.get_future().wait();
    // On the board's thread: the notice committed and handed to the I/O
    // thread, then held until the I/O thread has written it; the stop.
    boost::asio::post(server_->loop(), [&, go = board_go.get_future().share()] {
        server_->broadcast("before the stop");
        board_->commit_group();
        server_->front_end_parts().io.flush();
        board_held.set_value();
        go.wait();
        server_->stop();
    });
    board_held.get_future().wait();
    io_go.set_value();
    EXPECT_TRUE(telnet.expect("before the stop")) << telnet.rest();
    EXPECT_TRUE(ssh.expect("before the stop"));
    EXPECT_TRUE(web.expect("before the stop")) << web.excerpt();
    io_turns(64);  // each write's completion done, its word to the line posted
    board_go.set_value();
    thread_.join();
    const std::string goodbye = "The board is shutting down. Goodbye!";
    EXPECT_TRUE(telnet.expect(goodbye)) << telnet.rest();
    EXPECT_TRUE(ssh.expect(goodbye));
    EXPECT_TRUE(web.expect(goodbye)) << web.excerpt();
}

// Holds the board's thread (as a long module call does) until released.
class HeldBoard {
  public:
    explicit HeldBoard(boost::asio::io_context& loop) {
        std::promise<void> held;
        boost::asio::post(loop, [&held, done = release_.get_future().share()] {
            held.set_value();
            done.wait();
        });
        held.get_future().wait();
    }
    ~HeldBoard() { release(); }
    HeldBoard(const HeldBoard&) = delete;
    HeldBoard& operator=(const HeldBoard&) = delete;
    void release() {
        if (!released_) release_.set_value();
        released_ = true;
    }

  private:
    std::promise<void> release_;
    bool released_ = false;
};

// A telnet caller that lets the board echo, at the User-ID prompt with its
// first key echoed: the board has told its transport how it reads a line.
void at_echoed_prompt(Caller& caller) {
    caller.send("\xff\xfd\x01");  // DO ECHO
    ASSERT_TRUE(caller.expect("User-ID: "));
    caller.send("x\b");
    ASSERT_TRUE(caller.expect("x\b \b")) << caller.rest();
}

// Keys typed at a line prompt are echoed while the board's thread is held
// (a daily cleanup of a large raffle holds it for a tenth of a second), and
// not again once the board takes them.
TEST_F(ServerOnVirtualClock, KeysAreEchoedWhileTheBoardIsBusy) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(at_echoed_prompt(caller));
    {
        HeldBoard held(server_->loop());
        caller.send("Al");
        caller.send("i\x7f");
        ASSERT_TRUE(caller.expect("Ali\b \b"))
            << "no echo while the board was held: " << caller.rest();
        caller.send("\xff\xff\b");  // CP437's 0xFF, which telnet doubles
        ASSERT_TRUE(caller.expect("\xff\xff\b \b")) << caller.rest();
    }
    caller.send("ice\r\n");
    ASSERT_EQ(caller.first_of({"Password: "}), "Password: ") << caller.rest();
    EXPECT_EQ(caller.rest(), "ice\r\nPassword: ");  // nothing echoed twice
}

// What is typed ahead behind a line end waits for the board, which reads it
// in the mode the line leads to: a password typed ahead is not echoed.
TEST_F(ServerOnVirtualClock, APasswordTypedAheadWhileTheBoardIsBusyIsNotEchoed) {
    Caller caller(port_);
    ASSERT_NO_FATAL_FAILURE(at_echoed_prompt(caller));
    {
        HeldBoard held(server_->loop());
        caller.send("Alice\r\n" + kPassword);
        ASSERT_TRUE(caller.expect("Alice\r\n")) << caller.rest();
    }
    caller.send("\r\n");
    ASSERT_EQ(caller.first_of({"Select: "}), "Select: ") << caller.rest();
    EXPECT_EQ(caller.rest().find(kPassword.substr(0, 3)), std::string::npos) << caller.rest();
}

// A web caller's keys are echoed while the board's thread is held, and not
// again once the board takes them.
TEST_F(WebOnVirtualClock, KeysAreEchoedWhileTheBoardIsBusy) {
    const auto web_port = on_loop([this] { return web_front_->port(); });
    testing_support::WsClient caller;
    ASSERT_TRUE(caller.connect(web_port)) << caller.refused_status();
    ASSERT_TRUE(caller.send_size(80, 24));
    ASSERT_TRUE(caller.expect("User-ID: ")) << caller.excerpt();
    ASSERT_TRUE(caller.send_keys("x\x7f"));
    ASSERT_TRUE(caller.expect("x\b \b")) << caller.excerpt();
    {
        HeldBoard held(server_->loop());
        ASSERT_TRUE(caller.send_keys("Al"));
        ASSERT_TRUE(caller.expect("Al")) << "no echo while the board was held";
    }
    ASSERT_TRUE(caller.send_line("ice"));
    ASSERT_TRUE(caller.expect("Password: ")) << caller.excerpt();
    EXPECT_EQ(testing_support::count_of(caller.transcript(), "Al"), 1u) << caller.excerpt();
    EXPECT_EQ(testing_support::count_of(caller.transcript(), "x\b \b"), 1u) << caller.excerpt();
}

// An SSH caller signing up, with a terminal: libssh's client in this process.
class SshSignup {
  public:
    explicit SshSignup(unsigned short port)
        : s_(testing_support::loopback_ssh_session(port, "new")) {}
    ~SshSignup() {
        if (channel_) ssh_channel_free(channel_);
        ssh_disconnect(s_);
        ssh_free(s_);
    }
    SshSignup(const SshSignup&) = delete;
    SshSignup& operator=(const SshSignup&) = delete;

    // At the sign-up's first prompt: empty when it went well, else the step that failed.
    std::string start() {
        if (ssh_connect(s_) != SSH_OK) return "no connection";
        if (ssh_userauth_none(s_, nullptr) != SSH_AUTH_SUCCESS) return "no sign-up";
        channel_ = ssh_channel_new(s_);
        if (!channel_ || ssh_channel_open_session(channel_) != SSH_OK) return "no channel";
        if (ssh_channel_request_pty_size(channel_, "xterm", 80, 24) != SSH_OK) return "no pty";
        if (ssh_channel_request_shell(channel_) != SSH_OK) return "no shell";
        return expect("Choose a User-ID: ") ? "" : "no prompt: " + seen_;
    }
    bool send(std::string_view bytes) {
        return ssh_channel_write(channel_, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }
    // Reads until `token` has come since the last expect; false on time-out.
    bool expect(std::string_view token) {
        char buf[4096];
        while (seen_.find(token) == std::string::npos) {
            const int n = ssh_channel_read_timeout(channel_, buf, sizeof buf, 0, 5000);
            if (n <= 0) return false;
            seen_.append(buf, static_cast<std::size_t>(n));
            transcript_.append(buf, static_cast<std::size_t>(n));
        }
        seen_.erase(0, seen_.find(token) + token.size());
        return true;
    }
    const std::string& transcript() const { return transcript_; }

  private:
    ssh_session s_;
    ssh_channel channel_ = nullptr;
    std::string seen_, transcript_;
};

// An SSH caller's keys at a line prompt are echoed while the board's thread
// is held, and not again once the board takes them.
TEST_F(SshOnVirtualClock, KeysAreEchoedWhileTheBoardIsBusy) {
    SshSignup caller(ssh_port());
    ASSERT_EQ(caller.start(), "");
    ASSERT_TRUE(caller.send("x\x7f"));
    ASSERT_TRUE(caller.expect("x\b \b")) << caller.transcript();
    {
        HeldBoard held(server_->loop());
        ASSERT_TRUE(caller.send("Zo"));
        ASSERT_TRUE(caller.expect("Zo")) << "no echo while the board was held";
    }
    ASSERT_TRUE(caller.send("e\r"));
    ASSERT_TRUE(caller.expect("Choose a password: ")) << caller.transcript();
    EXPECT_EQ(testing_support::count_of(caller.transcript(), "Zo"), 1u) << caller.transcript();
    EXPECT_EQ(testing_support::count_of(caller.transcript(), "x\b \b"), 1u) << caller.transcript();
}

}  // namespace

// The raffle on the status page, from what a module published: the figures,
// the draws newest first, and the winners named only when board.toml says so.
class WebRaffle : public WebOnVirtualClock, public ::testing::WithParamInterface<bool> {
  protected:
    void configure() override { settings_.web_user_ids = GetParam(); }
    std::string get(const std::string& path) {
        const auto web_port = on_loop([this] { return web_front_->port(); });
        const auto answer = testing_support::http_request(
            web_port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
            5s);
        EXPECT_EQ(answer.status, 200) << path;
        return answer.body;
    }
    // Figures as Lumbola publishes them, and `draws` draws a day apart, the
    // last won by Alice.
    void publish(int draws) {
        on_loop([&] {
            board_->transaction([&] {
                auto& raffle = board_->public_raffle();
                const std::time_t start = clock_->wall_now() - 86400 * 30;
                for (int i = 0; i < draws; ++i) {
                    DrawRecord d{};
                    d.entries = 10 + i;
                    d.jackpot = 1000 * (i + 1);
                    d.unit = i == 0 ? PUBLIC_UNIT_DAYS : PUBLIC_UNIT_CREDITS;
                    std::strcpy(d.winner, i + 1 == draws ? "Alice" : "Bob");
                    std::strcpy(d.prize, "Credits <&>");
                    raffle.record_draw(d, start + i * 86400);
                }
                PublicFigures f{};
                f.jackpot = 12345;
                f.entry_price = 500;
                f.entries = 3;
                f.days_to_draw = 4;
                std::strcpy(f.prize, "Credits \x81");  // code page 437: u-umlaut
                if (draws > 0) {
                    std::strcpy(f.last_winner, "Alice");
                    f.amount_won = 1000 * draws;
                    std::strcpy(f.prize_won, "Credits");
                }
                raffle.record_figures(f, clock_->wall_now());
            });
            // As the server's turn ends: committed, and so published.
            board_->commit_group();
        });
    }
    // Figures with this jackpot and entries, published `days_ago` days back.
    void publish_at(int days_ago, int jackpot, int entries) {
        on_loop([&] {
            board_->transaction([&] {
                PublicFigures f{};
                f.jackpot = jackpot;
                f.entry_price = 10;
                f.entries = entries;
                f.days_to_draw = 7;
                board_->public_raffle().record_figures(f, clock_->wall_now() -
                                                              std::time_t{days_ago} * 86400);
            });
            board_->commit_group();
        });
    }
};

TEST_P(WebRaffle, StatusJsonCarriesTheFiguresAndTheLatestDrawsNewestFirst) {
    EXPECT_NE(get("/status.json").find(",\"raffle\":null}"), std::string::npos);
    publish(25);
    const std::string body = get("/status.json");
    const std::string who = GetParam() ? "Alice" : "a caller";
    EXPECT_NE(body.find(",\"raffle\":{\"jackpot\":12345,\"unit\":\"credits\",\"prize\":\"Credits "
                        "\xc3\xbc\",\"entry_price\":500,\"entries\":3,\"days_to_draw\":4,"
                        "\"last_win\":{\"winner\":\"" +
                        who + "\",\"amount\":25000,\"prize\":\"Credits\"},\"draws\":[{\"at\":"),
              std::string::npos)
        << body;
    // Twenty draws, the newest (the 25th) first, the 6th last.
    EXPECT_EQ(testing_support::count_of(body, "{\"at\":"), 20u) << body;
    const auto newest = body.find("\"entries\":34,\"jackpot\":25000,\"unit\":\"credits\","
                                  "\"prize\":\"Credits \\u003c\\u0026\\u003e\",\"winner\":\"" +
                                  who + "\"}");
    const auto oldest = body.find("\"entries\":15,\"jackpot\":6000,");
    ASSERT_NE(newest, std::string::npos) << body;
    ASSERT_NE(oldest, std::string::npos) << body;
    EXPECT_LT(newest, oldest);
    EXPECT_EQ(body.find("\"entries\":14,"), std::string::npos) << "the 21st newest is left out";
    if (!GetParam()) {
        EXPECT_EQ(body.find("Alice"), std::string::npos) << body;
        EXPECT_EQ(body.find("Bob"), std::string::npos) << body;
    }
}

TEST_P(WebRaffle, StatusPageShowsTheRaffleFirstThenTheDraws) {
    publish(0);
    std::string page = get("/status");
    EXPECT_NE(page.find("<strong id=\"jackpot\">12345 credits</strong>"), std::string::npos);
    EXPECT_NE(page.find("<dd id=\"price\">500 credits</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dd id=\"days-to-draw\">in 4 days</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dd id=\"last-winner\">none yet</dd>"), std::string::npos);
    EXPECT_NE(page.find("There has been no draw yet."), std::string::npos) << page;
    EXPECT_EQ(page.find("<script"), std::string::npos);

    publish(2);
    page = get("/status");
    const auto raffle = page.find("id=\"raffle\"");
    const auto draws = page.find("<table id=\"draws\">");
    const auto lines = page.find("id=\"lines-in-use\"");
    ASSERT_NE(raffle, std::string::npos) << page;
    ASSERT_NE(draws, std::string::npos) << page;
    EXPECT_LT(raffle, draws);
    EXPECT_LT(draws, lines);
    EXPECT_NE(page.find("<td>Credits &lt;&amp;&gt;</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>1000 days</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("Alice") != std::string::npos, GetParam()) << page;
    EXPECT_EQ(page.find("Bob") != std::string::npos, GetParam()) << page;
}

// The charts draw exactly the days of /status.json: from the first day to
// today, a day without a row carrying the jackpot and buying nothing; and a
// day that passes with no commit still ends the page on the new today.
TEST_P(WebRaffle, TheChartsDrawTheDaysOfStatusJsonUpToToday) {
    using Day = std::tuple<std::string, std::string, std::string>;
    const auto json_days = [](const std::string& body) {
        const std::regex day("\\{\"date\":\"([0-9-]+)\",\"jackpot\":([0-9]+),"
                             "\"entries_bought\":([0-9]+)\\}");
        std::vector<Day> out;
        for (std::sregex_iterator i(body.begin(), body.end(), day), end; i != end; ++i)
            out.emplace_back((*i)[1], (*i)[2], (*i)[3]);
        return out;
    };
    // The page's marks as days: the points' values the jackpots, the bars' the entries.
    const auto page_days = [](const std::string& page) {
        const auto marks = [&](const std::string& id, const std::string& element) {
            const auto from = page.find("id=\"" + id + "\"");
            const std::string figure = page.substr(from, page.find("</figure>", from) - from);
            const std::regex mark("<" + element +
                                  " class=\"(?:point|bar)\" data-date=\"([0-9-]+)\" "
                                  "data-value=\"([0-9]+)\"");
            std::vector<std::pair<std::string, std::string>> out;
            for (std::sregex_iterator i(figure.begin(), figure.end(), mark), end; i != end; ++i)
                out.emplace_back((*i)[1], (*i)[2]);
            return out;
        };
        const auto points = marks("chart-jackpot", "circle"), bars = marks("chart-entries", "rect");
        std::vector<Day> out;
        for (std::size_t i = 0; i < points.size() && i < bars.size(); ++i)
            out.emplace_back(points[i].first, points[i].second,
                             bars[i].first == points[i].first ? bars[i].second : "?");
        EXPECT_EQ(points.size(), bars.size());
        return out;
    };
    const auto date = [this](int days_ago) {
        return board::local_time_text(clock_->wall_now() - std::time_t{days_ago} * 86400,
                                      "%Y-%m-%d");
    };
    publish_at(3, 100, 2);
    publish_at(3, 120, 5);  // 3 more that day
    publish_at(1, 200, 6);
    std::vector<Day> expected = {
        {date(3), "120", "3"}, {date(2), "120", "0"}, {date(1), "200", "1"}, {date(0), "200", "0"}};
    EXPECT_EQ(json_days(get("/status.json")), expected);
    EXPECT_EQ(page_days(get("/status")), expected);

    advance_ms(86400 * 1000);
    expected.push_back({date(0), "200", "0"});
    EXPECT_EQ(json_days(get("/status.json")), expected);
    EXPECT_EQ(page_days(get("/status")), expected);
}

INSTANTIATE_TEST_SUITE_P(UserIds, WebRaffle, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Named" : "Anonymous"; });

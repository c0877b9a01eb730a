#include "server/server.h"

#include "control/commands.h"
#include "core/log_line.h"
#include "host/board.h"
#include "server/connection.h"
#include "server/daily_backup.h"
#include "server/daily_cleanup.h"
#include "server/listen.h"
#include "server/password_pool.h"
#include "server/server_audit.h"
#include "ssh/front_end.h"
#include "web/front_end.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace board::server {

namespace {

// The open-file limit is raised as far as the system allows: every caller
// holds a socket.
void raise_file_limit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// One request on the control socket: the command's words, hex-encoded. The
// answer is "out HEX" lines (standard output, in pieces), "err HEX" and
// "exit N". Output that comes in pieces is read one piece per write, each
// when the one before has gone: the loop serves callers in between, and a
// slow reader holds back the reading instead of filling memory.
class ControlSession : public std::enable_shared_from_this<ControlSession>,
                       public control::LiveBoard {
  public:
    ControlSession(boost::asio::local::stream_protocol::socket s, Server& server, Board& board)
        : socket_(std::move(s)), server_(server), board_(board) {}
    void start() {
        auto self = shared_from_this();
        boost::asio::async_read_until(socket_, request_, '\n',
                                      [self](boost::system::error_code ec, std::size_t) {
                                          if (!ec) self->answer();
                                      });
    }
    void broadcast(const std::string& text) override { server_.broadcast(text); }
    std::string who() const override { return server_.who(); }
    control::CommandResult reload() override { return server_.reload(); }

  private:
    void answer() {
        // A command may open a record file, which cannot be done inside the
        // transaction of this loop turn's calls: they are committed first.
        board_.commit_group();
        std::istream in(&request_);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> args;
        std::istringstream words(line);
        bool ok = true;
        for (std::string w; words >> w;) {
            std::string arg;
            ok = ok && control::from_hex(w, arg);
            args.push_back(arg);
        }
        result_ = ok ? control::run_command(board_, this, args)
                     : control::CommandResult{2, "", "bad request\n"};
        reply_.clear();
        add_out(result_.out);
        send_next();
    }

    void add_out(const std::string& text) {
        if (!text.empty()) reply_ += "out " + control::to_hex(text) + "\n";
    }

    // Sends what is in reply_ with the next piece, or the end of the answer.
    void send_next() {
        if (result_.more) {
            std::string piece;
            Result<bool> more = result_.more->next(piece);
            add_out(piece);
            if (!more) {
                result_.status = 1;
                result_.err += more.error() + "\n";
            }
            if (!more || !*more) result_.more.reset();  // the file is let go at once
        }
        const bool last = !result_.more;
        if (last)
            reply_ += "err " + control::to_hex(result_.err) + "\nexit " +
                      std::to_string(result_.status) + "\n";
        auto self = shared_from_this();
        boost::asio::async_write(socket_, boost::asio::buffer(reply_),
                                 [self, last](boost::system::error_code ec, std::size_t) {
                                     if (ec || last) return;
                                     self->reply_.clear();
                                     self->send_next();
                                 });
    }

    boost::asio::local::stream_protocol::socket socket_;
    Server& server_;
    Board& board_;
    boost::asio::streambuf request_{64 * 1024};
    control::CommandResult result_;
    std::string reply_;
};

void write_cleanup_day(Board& board, int64_t day) {
    if (Status written = board.board_state().write("cleanup_day", day); !written)
        throw records::Error(written.error());
}

}  // namespace

Server::Server(Board& board, config::Settings& settings, std::filesystem::path data_dir)
    : board_(board), settings_(settings), data_dir_(std::move(data_dir)), acceptor_(loop_),
      control_(loop_), signals_(loop_, SIGINT, SIGTERM), hangup_(loop_, SIGHUP), wake_timer_(loop_),
      accept_pause_(loop_), guards_(settings) {
    lines_.resize(static_cast<std::size_t>(board.channels().count()));
}

Server::~Server() = default;

LineSlots Server::line_slots() {
    return {[this] { return free_line(); },
            [this](int ch, std::shared_ptr<Line> line) {
                lines_[static_cast<std::size_t>(ch)] = std::move(line);
            },
            [this](int ch) { lines_[static_cast<std::size_t>(ch)].reset(); },
            [this] {
                return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                                      [](const auto& l) { return l != nullptr; }));
            }};
}

Status Server::run() {
    raise_file_limit();
    boost::system::error_code ec;
    std::error_code fs_ec;  // std::filesystem's own error type
    boost::asio::ip::address address = boost::asio::ip::make_address(settings_.address, ec);
    if (ec) {
        return failure("board.toml: address " + settings_.address + " is not an IP address");
    }
    if (Status listening = listen_on(acceptor_, address, settings_.port, ""); !listening)
        return listening;
    const std::string host = host_text(address);
    const auto control_path = data_dir_ / "control.sock";
    if (control_path.string().size() >= sizeof(sockaddr_un::sun_path)) {
        return failure(control_path.string() + ": path too long for a control socket");
    }
    std::filesystem::remove(control_path, fs_ec);
    const mode_t old_mask = umask(0077);  // the socket is the owner's only
    control_.open(boost::asio::local::stream_protocol(), ec);
    if (!ec)
        control_.bind(boost::asio::local::stream_protocol::endpoint(control_path.string()), ec);
    if (!ec) control_.listen(16, ec);
    umask(old_mask);
    if (ec) {
        return failure(control_path.string() + ": " + ec.message());
    }
    passwords_ = std::make_unique<PasswordPool>(loop_, 2, settings_.logons_in_progress);
    if (settings_.ssh_enabled) {
        ssh_ = std::make_unique<ssh::FrontEnd>(loop_, board_, settings_, guards_, *passwords_,
                                               line_slots());
        if (Status listening = ssh_->listen(address, settings_.ssh_port, data_dir_); !listening)
            return listening;
    }
    if (settings_.web_enabled) {
        web_ = std::make_unique<web::FrontEnd>(loop_, board_, settings_, guards_, *passwords_,
                                               line_slots());
        if (Status listening = web_->listen(address, settings_.web_port, data_dir_); !listening)
            return listening;
        log_event("web on %s://%s:%u/", web_->tls() ? "https" : "http", host.c_str(),
                  static_cast<unsigned>(web_->port()));
    }
    if (ssh_) log_event("SSH on %s:%u", host.c_str(), static_cast<unsigned>(ssh_->port()));
    // The port as bound: the one the system chose when asked for any.
    log_event("serving %s on %s:%u with %d lines", data_dir_.c_str(), host.c_str(),
              static_cast<unsigned>(port()), board_.channels().count());
    board_.call(-1, -1, [&] { audit_server_started(board_, settings_.address, port()); });
    signals_.async_wait([this](boost::system::error_code, int) { stop(); });
    await_hangup();
    accept();
    accept_control();
    // One turn of the loop runs every handler that is ready; the calls they
    // made share one commit, and only then does their output go out.
    board_.set_group_commit(true);
    arm_wake();
    while (!loop_.stopped()) {
        if (loop_.run_one() == 0) break;
        loop_.poll();
        board_.commit_group();
        arm_wake();
    }
    board_.commit_group();
    board_.set_group_commit(false);
    std::filesystem::remove(control_path, fs_ec);
    return {};
}

int Server::free_line() const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i]) return static_cast<int>(i);
    return -1;
}

void Server::accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (stopping_) return;
            if (ec) {
                // Out of descriptors or a passing fault: wait a little, never spin.
                log_event("accept: %s", ec.message().c_str());
                accept_pause_.expires_after(std::chrono::milliseconds(200));
                accept_pause_.async_wait([this](boost::system::error_code) { accept(); });
                return;
            }
            const int line = free_line();
            if (line < 0) {
                static const char busy[] = "\r\nAll lines are busy. Please call again later.\r\n";
                boost::system::error_code wec;
                socket.non_blocking(true, wec);
                boost::asio::write(socket, boost::asio::buffer(busy, sizeof busy - 1), wec);
                socket.close(wec);
            } else {
                boost::system::error_code oec;
                socket.set_option(boost::asio::ip::tcp::no_delay(true), oec);
                auto c = std::make_shared<Connection>(
                    std::move(socket), board_, line, settings_, guards_, *passwords_,
                    [this](int ch) { lines_[static_cast<std::size_t>(ch)].reset(); });
                lines_[static_cast<std::size_t>(line)] = c;
                c->start();
            }
            accept();
        });
}

void Server::accept_control() {
    control_.async_accept(
        [this](boost::system::error_code ec, boost::asio::local::stream_protocol::socket s) {
            if (stopping_) return;
            if (!ec) std::make_shared<ControlSession>(std::move(s), *this, board_)->start();
            accept_control();
        });
}

void Server::deliver(int channel, std::string_view bytes) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= lines_.size()) return;
    if (auto& c = lines_[static_cast<std::size_t>(channel)]) c->deliver(bytes);
}

void Server::broadcast(const std::string& text) {
    board_.announce(text);
}

std::string Server::who() const {
    std::string out;
    for (int ch = 0; ch < board_.channels().count(); ++ch) {
        const auto& c = board_.channels().at(ch);
        if (!lines_[static_cast<std::size_t>(ch)]) continue;
        char since[32] = "-";
        if (c.logged_on) {
            std::tm tm{};
            localtime_r(&c.since, &tm);
            std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &tm);
        }
        out += std::to_string(ch) + "  " + (c.logged_on ? std::string(c.account.user_id) : "-") +
               "  " + since + "  " + (c.logged_on ? c.where : "logging on") + "\n";
    }
    return out;
}

void Server::arm_wake() {
    if (stopping_) return;
    std::optional<int64_t> due = board_.scheduler().next_due_ms();
    auto earliest = [&due](std::optional<int64_t> t) {
        if (t && (!due || *t < *due)) due = t;
    };
    earliest(daily_due_ms_);
    for (const auto& c : lines_)
        if (c) earliest(c->next_due_ms());
    if (!due) return;
    // Board time to real time through the clock's scale; a virtual clock
    // names no real time for what lies ahead of it.
    const auto wait = board_.clock().real_time_until(*due);
    if (!wait) return;
    const auto at = boost::asio::steady_timer::clock_type::now() +
                    std::chrono::duration_cast<boost::asio::steady_timer::duration>(*wait);
    // A wait that ends earlier stays: waking early costs one look. Moving it
    // later would cancel it, and that cancel is a turn of its own.
    if (wake_armed_ && *wake_armed_ <= at) return;
    wake_armed_ = at;
    wake_timer_.expires_at(at);
    wake_timer_.async_wait([this](boost::system::error_code ec) {
        if (ec || stopping_) return;
        wake_armed_.reset();
        wake();
    });
}

void Server::wake() {
    ++wakes_;
    board_.run_due_timers();
    events::Clock& clock = board_.clock();
    if (clock.now_ms() >= daily_due_ms_) {
        daily();
        // The wall time of the next look, on the board's millisecond line.
        const std::time_t now = clock.wall_now();
        const std::time_t next =
            next_daily_check(now, settings_.cleanup_hour, settings_.cleanup_minute);
        daily_due_ms_ = clock.now_ms() / 1000 * 1000 + int64_t{next - now} * 1000;
    }
    for (auto& c : lines_)
        if (auto keep = c) keep->tick();
}

unsigned short Server::port() const {
    return bound_port(acceptor_);
}

unsigned short Server::web_port() const {
    return web_ ? web_->port() : 0;
}

unsigned short Server::ssh_port() const {
    return ssh_ ? ssh_->port() : 0;
}

void Server::daily() {
    const std::time_t now = board_.clock().wall_now();
    if (warning_due(now, settings_.cleanup_hour, settings_.cleanup_minute) &&
        warned_day_ != local_day(now)) {
        warned_day_ = local_day(now);
        board_.announce(CLEANUP_WARNING);
    }
    // The day of the last scheduled run is read once; afterwards this server
    // is the only one that writes it.
    if (!last_cleanup_day_)
        board_.call(-1, -1, [&] {
            const auto stored = board_.board_state().read("cleanup_day");
            if (!stored) throw records::Error(stored.error());
            last_cleanup_day_ = stored->value_or(local_day(now));
            // A board's first start counts as that day's run: nothing was missed.
            if (!*stored) write_cleanup_day(board_, *last_cleanup_day_);
        });
    if (!cleanup_due(now, *last_cleanup_day_, settings_.cleanup_hour, settings_.cleanup_minute))
        return;
    last_cleanup_day_ = local_day(now);
    board_.call(-1, -1, [&] {
        write_cleanup_day(board_, *last_cleanup_day_);
        board_.audit().record_text("Daily cleanup", "at its hour");
    });
    board_.daily_cleanup();
    daily_backup(board_, settings_, data_dir_);
}

void Server::stop() {
    if (stopping_) return;
    stopping_ = true;
    log_event("shutting down");
    board_.commit_group();
    board_.set_group_commit(false);
    for (auto& c : lines_) {
        if (!c) continue;
        auto keep = c;
        keep->send("\r\n\x1b[1;33mThe board is shutting down. Goodbye!\x1b[0m\r\n");
        keep->close();  // logs the caller off: every module's logoff runs
    }
    board_.call(-1, -1, [&] { audit_server_stopped(board_); });
    board_.shutdown();
    boost::system::error_code ec;
    acceptor_.close(ec);
    if (ssh_) ssh_->stop();
    if (web_) web_->stop();
    control_.close(ec);
    wake_timer_.cancel();
    accept_pause_.cancel();
    signals_.cancel();
    hangup_.cancel();
    passwords_.reset();
    loop_.stop();
}

}  // namespace board::server

#include "server/server.h"

#include "control/control_socket.h"
#include "core/log_line.h"
#include "host/board.h"
#include "lines/listen.h"
#include "server/daily_backup.h"
#include "server/daily_cleanup.h"
#include "server/server_audit.h"
#include "server/who_text.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <utility>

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

void write_cleanup_day(Board& board, int64_t day) {
    if (Status written = board.board_state().write("cleanup_day", day); !written)
        throw records::Error(written.error());
}

}  // namespace

Server::Server(Board& board, config::Settings& settings, std::filesystem::path data_dir)
    : board_(board), settings_(settings), in_board_toml_(settings), data_dir_(std::move(data_dir)),
      io_(loop_, lines::io_thread_count(settings.io_threads)), signals_(loop_, SIGINT, SIGTERM),
      hangup_(loop_, SIGHUP), wake_timer_(loop_), guards_(settings),
      passwords_(loop_, 2, settings.logons_in_progress, settings.logons_waiting),
      hall_(settings.connections_per_address),
      parts_{loop_,
             io_,
             board,
             settings,
             guards_,
             passwords_,
             hall_,
             refusals_,
             {[this] { return free_line(); },
              [this](int ch, std::shared_ptr<lines::Line> line) {
                  lines_[static_cast<std::size_t>(ch)] = std::move(line);
                  ++lines_changed_;
              },
              [this](int ch) {
                  // Counted first: the line may hold this routine, and go with the reset.
                  ++lines_changed_;
                  lines_[static_cast<std::size_t>(ch)].reset();
              },
              [this] { return lines_in_use(); },
              [this](int channel) {
                  ++lines_changed_;
                  return seat(channel);
              }},
             data_dir_,
             &status_} {
    lines_.resize(static_cast<std::size_t>(board.channels().count()));
    board_.disk_reserve().watch(data_dir_, std::uint64_t(settings.disk_reserve_mib) << 20);
}

Server::~Server() {
    // The flusher's thread posts to this loop: it ends first.
    board_.store().flush_at_commit();
}

lines::FrontEnd& Server::add(std::unique_ptr<lines::FrontEnd> front_end) {
    front_ends_.push_back(std::move(front_end));
    return *front_ends_.back();
}

Status Server::run() {
    raise_file_limit();
    std::vector<boost::asio::ip::address> addresses;
    for (const std::string& text : settings_.addresses) {
        boost::system::error_code ec;
        addresses.push_back(boost::asio::ip::make_address(text, ec));
        if (ec) return failure("board.toml: address " + text + " is not an IP address");
    }
    if (addresses.empty()) return failure("board.toml: no address to listen on");
    if (front_ends_.empty()) return failure("no front end to serve");
    // Each front end listens on every address, at its one port.
    for (auto& front_end : front_ends_)
        for (const auto& address : addresses)
            if (Status listening = front_end->listen(address); !listening) return listening;
    control_ = std::make_unique<control::ControlSocket>(loop_, io_.next(), board_, *this);
    if (Status listening = control_->listen(data_dir_ / "control.sock"); !listening)
        return listening;
    // The port as bound: the one the system chose when asked for any.
    const unsigned short port = front_ends_.front()->port();
    std::string where;
    for (const auto& address : addresses)
        where +=
            (where.empty() ? "" : ", ") + lines::host_text(address) + ":" + std::to_string(port);
    log_watched("serving %s on %s with %d lines", data_dir_.c_str(), where.c_str(),
                board_.channels().lines());
    board_.transaction([&] { audit_server_started(board_, settings_.addresses, port); });
    signals_.async_wait([this](boost::system::error_code, int) { stop(); });
    await_hangup();
    // One turn of the loop runs every handler that is ready; the calls they
    // made share one commit, and only then does their output go out.
    board_.set_group_commit(true);
    // Commits do not wait for the disk: the WAL is flushed on a thread of its
    // own, and the callers' output of a turn waits for the flush after it.
    if (Status flushing = board_.flush_in_background(
            [this] { boost::asio::post(loop_, [this] { board_.release_flushed(); }); });
        !flushing)
        return failure("board.db: " + flushing.error());
    publish_status();
    io_.start();
    arm_wake();
    while (!loop_.stopped()) {
        if (lines::run_one_spinning(loop_, io_.spin()) == 0) break;
        // A turn ends after TURN_LIMIT even while handlers are ready: a
        // sysop's command that goes on in steps (a backup) posts its next
        // step as it ends one, and the callers' output of the turn waits for
        // its commit.
        const auto turn_ends = std::chrono::steady_clock::now() + TURN_LIMIT;
        while (std::chrono::steady_clock::now() < turn_ends && loop_.poll_one() != 0) {
        }
        publish_status();
        board_.commit_group();
        io_.flush();  // the turn's output and answers to the I/O threads
        arm_wake();
    }
    board_.commit_group();
    board_.flush_at_commit();
    board_.set_group_commit(false);
    io_.stop();
    control_.reset();
    return {};
}

int Server::free_in(int from, int to) const {
    for (int i = from; i < to; ++i)
        if (!lines_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

int Server::lines_in_use() const {
    const int lines = board_.channels().lines();
    return static_cast<int>(std::count_if(lines_.begin(), lines_.begin() + lines,
                                          [](const auto& l) { return l != nullptr; }));
}

int Server::free_line() {
    const int lines = board_.channels().lines();
    const int all = board_.channels().count();
    if (all == lines) return free_in(0, lines);  // no hall: a line at once
    // Past three quarters full, the hall turns new connections away at
    // random, more the fuller it is (from 3 in 10 to all): a flood from many
    // places keeps it from filling, and a caller's next try has a fair
    // chance. Below that every connection is taken: the places' shares
    // alone hold a flood from a few dozen places (64 places at 4 each fill
    // 512 slots only half).
    const int hall = all - lines;
    const int waiting = static_cast<int>(std::count_if(lines_.begin() + lines, lines_.end(),
                                                       [](const auto& l) { return l != nullptr; }));
    if (4 * waiting >= 3 * hall) {
        const double fill = static_cast<double>(waiting) / hall;
        const double refuse = 0.3 + 0.7 * (fill - 0.75) / 0.25;
        if (std::uniform_real_distribution<double>(0, 1)(random_) < refuse) return -1;
    }
    return free_in(lines, all);
}

int Server::seat(int channel) {
    const int lines = board_.channels().lines();
    if (channel < lines) return channel;  // took its line at once
    const int line = free_in(0, lines);
    if (line < 0) return -1;
    board_.seat(channel, line);
    std::swap(lines_[static_cast<std::size_t>(channel)], lines_[static_cast<std::size_t>(line)]);
    return line;
}

void Server::deliver(int channel, std::string_view bytes) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= lines_.size()) return;
    if (auto& c = lines_[static_cast<std::size_t>(channel)]) c->deliver(bytes);
}

void Server::broadcast(const std::string& text) {
    board_.announce(text);
}

std::vector<lines::OnLine> Server::on_line() const {
    std::vector<lines::OnLine> rows;
    for (int ch = 0; ch < board_.channels().count(); ++ch) {
        const auto& line = lines_[static_cast<std::size_t>(ch)];
        if (!line) continue;
        const auto& c = board_.channels().at(ch);
        lines::OnLine row{ch, c.logged_on, {}, 0, line->address(), line->front_end(), {}};
        if (c.logged_on) {
            row.user_id = std::string(c.account.user_id);
            row.since = static_cast<int64_t>(c.since);
            row.where = c.where;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Server::who() const {
    return who_text(on_line());
}

std::string Server::published_who() const {
    return who_text(status_.current()->on_line);
}

std::optional<int64_t> Server::lines_due() {
    const auto now = boost::asio::steady_timer::clock_type::now();
    // On the board's one loop (the tests' virtual clock) every turn looks.
    if (io_.on_board_loop() || now >= next_look_) {
        lines_due_.reset();
        for (const auto& c : lines_)
            if (c)
                if (auto t = c->next_due_ms(); t && (!lines_due_ || *t < *lines_due_))
                    lines_due_ = t;
        next_look_ = now + LINES_LOOK;
        looked_since_turn_ = true;
    } else {
        looked_since_turn_ = false;
    }
    return lines_due_;
}

void Server::arm_wake() {
    if (stopping_) return;
    // The calendar's due times on the real time line, as the lines' are.
    const events::Clock& clock = board_.clock();
    std::optional<int64_t> due;
    auto earliest = [&due](std::optional<int64_t> t) {
        if (t && (!due || *t < *due)) due = t;
    };
    if (auto timer = board_.timers_due_ms()) earliest(clock.real_ms_at(*timer));
    earliest(clock.real_ms_at(daily_due_ms_));
    earliest(lines_due());
    due_ms_ = due;
    std::optional<boost::asio::steady_timer::time_point> at;
    // A virtual clock names no real time for what lies ahead of it.
    if (due)
        if (const auto wait = board_.clock().real_time_until(*due))
            at = boost::asio::steady_timer::clock_type::now() +
                 std::chrono::duration_cast<boost::asio::steady_timer::duration>(*wait);
    // A turn ran since the lines were last looked at: the next look is due.
    if (!looked_since_turn_ && (!at || next_look_ < *at)) at = next_look_;
    if (!at) return;
    // A wait that ends earlier stays: waking early costs one look. Moving it
    // later would cancel it, and that cancel is a turn of its own.
    if (wake_armed_ && *wake_armed_ <= *at) return;
    wake_armed_ = *at;
    wake_timer_.expires_at(*at);
    wake_timer_.async_wait([this](boost::system::error_code ec) {
        if (ec || stopping_) return;
        wake_armed_.reset();
        // Woken for a look at the lines alone: the turn's end looks.
        if (!io_.on_board_loop() && (!due_ms_ || board_.clock().now_ms() < *due_ms_)) return;
        wake();
    });
}

void Server::wake() {
    ++wakes_;
    board_.run_due_timers();
    events::Clock& clock = board_.clock();
    if (clock.calendar_ms() >= daily_due_ms_) {
        daily();
        // The wall time of the next look, on the calendar's millisecond line.
        const std::time_t now = clock.wall_now();
        const std::time_t next =
            next_daily_check(now, settings_.cleanup_hour, settings_.cleanup_minute);
        daily_due_ms_ = clock.calendar_ms() / 1000 * 1000 + int64_t{next - now} * 1000;
        if (cleanup_held_)
            daily_due_ms_ =
                std::min(daily_due_ms_,
                         clock.calendar_at(clock.now_ms() + records::DiskReserve::LOOK_EVERY_MS));
    }
    for (auto& c : lines_)
        if (auto keep = c) keep->tick();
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
        board_.transaction([&] {
            const auto stored = board_.board_state().read("cleanup_day");
            if (!stored) throw records::Error(stored.error());
            last_cleanup_day_ = stored->value_or(local_day(now));
            // A board's first start counts as that day's run: nothing was missed.
            if (!*stored) write_cleanup_day(board_, *last_cleanup_day_);
        });
    if (!cleanup_due(now, *last_cleanup_day_, settings_.cleanup_hour, settings_.cleanup_minute))
        return;
    // The cleanup's calls write: with the disk below its reserve it waits
    // for the space, looked for again at the next look at the disk.
    cleanup_held_ = board_.writes_held();
    if (cleanup_held_) {
        if (!std::exchange(cleanup_held_said_, true))
            log_event("daily cleanup: waits until the disk has space again");
        return;
    }
    cleanup_held_said_ = false;
    last_cleanup_day_ = local_day(now);
    board_.transaction([&] {
        write_cleanup_day(board_, *last_cleanup_day_);
        board_.audit().record_text("Daily cleanup", "at its hour");
    });
    log_watched("daily cleanup: at its hour");
    board_.daily_cleanup();
    daily_backup(board_, settings_, data_dir_);
}

void Server::stop() {
    if (stopping_) return;
    stopping_ = true;
    log_watched("shutting down");
    board_.commit_group();
    // What waits for the WAL's flush goes out before the goodbye.
    board_.flush_at_commit();
    board_.set_group_commit(false);
    for (auto& c : lines_) {
        if (!c) continue;
        auto keep = c;
        keep->send("\r\n\x1b[1;33mThe board is shutting down. Goodbye!\x1b[0m\r\n");
        keep->close();  // logs the caller off: every module's logoff runs
    }
    board_.transaction([&] { audit_server_stopped(board_); });
    board_.shutdown();
    for (auto& front_end : front_ends_)
        front_end->stop();
    if (control_) control_->stop();
    wake_timer_.cancel();
    signals_.cancel();
    hangup_.cancel();
    passwords_.stop();
    loop_.stop();
}

}  // namespace board::server

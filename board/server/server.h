// The board's server: one Asio event loop on one thread for the front ends'
// callers, the control socket, signals and the board's timers. It holds the
// lines, whichever front end a caller came by, and the board's daily timing;
// the program gives it the front ends.
#pragma once

#include "config/board_config.h"
#include "control/commands.h"
#include "lines/front_end.h"
#include "lines/hall.h"
#include "lines/io_threads.h"
#include "lines/line.h"
#include "lines/password_pool.h"
#include "lines/refusal_log.h"
#include "lines/status_snapshot.h"
#include "sessions/guards.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace board {
class Board;
}
namespace board::control {
class ControlSocket;
}

namespace board::server {

class Server : public control::LiveBoard {
  public:
    // `settings` change in place at a reload.
    Server(Board& board, config::Settings& settings, std::filesystem::path data_dir);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // What a front end is built with.
    lines::FrontEndParts& front_end_parts() { return parts_; }
    // A front end to serve; the first added is the one the log and the audit
    // trail name the board's port by.
    lines::FrontEnd& add(std::unique_ptr<lines::FrontEnd> front_end);
    // Listens and serves until SIGINT or SIGTERM; fails when it cannot listen.
    Status run();
    // Ends serving as SIGINT does: callers are told and logged off. Called on
    // the loop's thread.
    void stop();
    // SIGHUP and `reload`: board.toml's settings that can change while
    // serving, and the message files; names what must wait for the next start.
    control::CommandResult reload() override;
    // board.toml as serve read it, before the command line's options: what a
    // reload compares the file with to tell which settings it changed.
    void read_board_toml(const config::Settings& in_file) { in_board_toml_ = in_file; }
    // Committed board output for a line.
    void deliver(int channel, std::string_view bytes);
    // Text from the board itself to every caller on line.
    void broadcast(const std::string& text) override;
    // One line per occupied line, for `who`: the line, the user-id, since
    // when, the caller's address, where on the board.
    std::string who() const override;
    std::string published_who() const override;
    boost::asio::io_context& loop() { return loop_; }
    // How often the wake-up timer has gone off: never while nothing is due.
    uint64_t wakes() const { return wakes_; }

  private:
    // Runs what is due: module timers, the daily cleanup, the lines' waits.
    void wake();
    // Arms the one wake-up timer for the earliest of those, after every turn
    // of the loop: a turn is where timers are added and waits begin.
    void arm_wake();
    // The earliest wait of the lines. With I/O threads the board's turns
    // come many times a millisecond, and a look at every line each time
    // would cost more than the callers' work: the lines are looked at
    // again at most every LINES_LOOK, and the timer then wakes for the next
    // look. A line's wait is then met up to LINES_LOOK late.
    std::optional<int64_t> lines_due();
    void daily();
    void await_hangup();
    // A channel for a new connection: in the hall, or a line when the board
    // has no hall; -1 when there is none (or the crowded hall says no).
    int free_line();
    int free_in(int from, int to) const;  // a free channel in [from, to), or -1
    int lines_in_use() const;             // by callers, not the hall
    int seat(int channel);
    // Every connection as `who` lists it, as the board has it now.
    std::vector<lines::OnLine> on_line() const;
    // The status page's snapshot of the lines, taken again when a turn
    // changed them (a line taken or let go, a logon or logoff): before the
    // turn's output goes out, so that a caller who sees the menu finds
    // itself counted.
    void publish_status();

    Board& board_;
    config::Settings& settings_;
    config::Settings in_board_toml_;  // as last read, at the start or a reload
    std::filesystem::path data_dir_;
    // The I/O threads' loops outlive the board's, whose handlers may still
    // hold a socket of theirs when it goes.
    lines::IoThreads io_;
    boost::asio::io_context loop_;
    boost::asio::signal_set signals_;
    boost::asio::signal_set hangup_;
    boost::asio::steady_timer wake_timer_;
    std::optional<boost::asio::steady_timer::time_point> wake_armed_;  // while a wait is pending
    uint64_t wakes_ = 0;
    static constexpr std::chrono::microseconds LINES_LOOK{2000};
    static constexpr std::chrono::microseconds TURN_LIMIT{2000};
    std::optional<int64_t> lines_due_;  // as the last look found it
    std::optional<int64_t> due_ms_;     // the earliest wait known, in real ms
    boost::asio::steady_timer::time_point next_look_{};
    bool looked_since_turn_ = true;  // no turn has run since the last look
    sessions::Guards guards_;
    lines::PasswordPool passwords_;
    lines::Hall hall_;
    lines::RefusalLog refusals_;
    lines::PublishedStatus status_;
    uint64_t lines_changed_ = 0;  // lines taken and let go, for publish_status
    std::optional<std::tuple<uint64_t, uint64_t, uint64_t>>
        published_;  // the changes as last published
    lines::FrontEndParts parts_;
    std::unique_ptr<control::ControlSocket> control_;
    // The front ends outlive the lines, which may hold on to what they share.
    std::vector<std::unique_ptr<lines::FrontEnd>> front_ends_;
    std::vector<std::shared_ptr<lines::Line>> lines_;
    std::minstd_rand random_{std::random_device{}()};  // for the crowded hall
    bool stopping_ = false;
    int64_t warned_day_ = -1;
    int64_t daily_due_ms_ = 0;                 // next look at the cleanup hour (calendar ms)
    std::optional<int64_t> last_cleanup_day_;  // day of the last scheduled cleanup
    bool cleanup_held_ = false;                // due, waiting for the disk's space
    bool cleanup_held_said_ = false;           // and the log has said so
};

}  // namespace board::server

// The telnet front end: one Asio event loop on one thread for the callers'
// sockets, the control socket, signals and the board's timers.
#pragma once

#include "config/board_config.h"
#include "server/line.h"
#include "sessions/guards.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace board {
class Board;
}
namespace board::control {
struct CommandResult;
}
namespace board::ssh {
class FrontEnd;
}
namespace board::web {
class FrontEnd;
}

namespace board::server {

class PasswordPool;

class Server {
  public:
    // `settings` change in place at a reload.
    Server(Board& board, config::Settings& settings, std::filesystem::path data_dir);
    ~Server();
    // Listens and serves until SIGINT or SIGTERM; fails when it cannot listen.
    Status run();
    // Ends serving as SIGINT does: callers are told and logged off. Called on
    // the loop's thread.
    void stop();
    // SIGHUP and `reload`: board.toml's settings that can change while
    // serving, and the message files; names what must wait for the next start.
    control::CommandResult reload();
    // Committed board output for a line.
    void deliver(int channel, std::string_view bytes);
    // Text from the board itself to every caller on line.
    void broadcast(const std::string& text);
    // One line per occupied line, for `who`.
    std::string who() const;
    boost::asio::io_context& loop() { return loop_; }
    // The port callers reach, once listening (the one chosen for port 0).
    unsigned short port() const;
    unsigned short ssh_port() const;  // 0 when SSH is off
    unsigned short web_port() const;  // 0 when the web front end is off
    // How often the wake-up timer has gone off: never while nothing is due.
    uint64_t wakes() const { return wakes_; }

  private:
    void accept();
    void accept_control();
    // Runs what is due: module timers, the daily cleanup, the lines' waits.
    void wake();
    // Arms the one wake-up timer for the earliest of those, after every turn
    // of the loop: a turn is where timers are added and waits begin.
    void arm_wake();
    void daily();
    void await_hangup();
    int free_line() const;
    // What the SSH and web front ends take their lines by.
    LineSlots line_slots();

    Board& board_;
    config::Settings& settings_;
    std::filesystem::path data_dir_;
    boost::asio::io_context loop_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::local::stream_protocol::acceptor control_;
    boost::asio::signal_set signals_;
    boost::asio::signal_set hangup_;
    boost::asio::steady_timer wake_timer_;
    std::optional<boost::asio::steady_timer::time_point> wake_armed_;  // while a wait is pending
    uint64_t wakes_ = 0;
    boost::asio::steady_timer accept_pause_;
    std::unique_ptr<PasswordPool> passwords_;
    std::unique_ptr<ssh::FrontEnd> ssh_;  // none when SSH is off; outlives the lines
    std::unique_ptr<web::FrontEnd> web_;  // none when the web is off; outlives the lines
    sessions::Guards guards_;             // before the lines, which hold on to it
    std::vector<std::shared_ptr<Line>> lines_;
    bool stopping_ = false;
    int64_t warned_day_ = -1;
    int64_t daily_due_ms_ = 0;                 // next look at the cleanup hour (board's clock)
    std::optional<int64_t> last_cleanup_day_;  // day of the last scheduled cleanup
};

}  // namespace board::server

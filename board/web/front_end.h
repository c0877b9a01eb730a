// The web front end: an HTTP listener (Boost.Beast, on the board's event
// loop) that serves the terminal page, the status page and their files, and
// takes callers on a WebSocket at /ws as a third way in to the same lines,
// sessions and guards as telnet and SSH. HTTPS when board.toml names a
// certificate and key.
#pragma once

#include "config/board_config.h"
#include "core/result.h"
#include "server/line.h"
#include "sessions/guards.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <filesystem>
#include <functional>
#include <memory>

namespace board {
class Board;
}
namespace board::server {
class Line;
class PasswordPool;
}  // namespace board::server

namespace board::web {

using server::LineSlots;

struct Shared;

class FrontEnd {
  public:
    FrontEnd(boost::asio::io_context& loop, Board& board, const config::Settings& settings,
             sessions::Guards& guards, server::PasswordPool& passwords, LineSlots slots);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Reads the terminal's files and the TLS files (relative to `data_dir`),
    // then listens.
    Status listen(const boost::asio::ip::address& address, int port,
                  const std::filesystem::path& data_dir);
    unsigned short port() const;
    bool tls() const;
    // Stops accepting and ends the requests under way; the callers' lines
    // are the server's to close.
    void stop();

  private:
    void accept();

    boost::asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace board::web

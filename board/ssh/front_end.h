// The SSH front end: a second way in to the same lines, sessions and guards
// as telnet. It listens on the board's address, lets in at most a few
// handshakes per address at once, and hands each caller to an SshLine.
#pragma once

#include "config/board_config.h"
#include "core/result.h"
#include "server/line.h"
#include "sessions/guards.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct ssh_bind_struct;

namespace board {
class Board;
}
namespace board::server {
class Line;
class PasswordPool;
}  // namespace board::server

namespace board::ssh {

using server::LineSlots;

class FrontEnd {
  public:
    static constexpr int HANDSHAKES_PER_ADDRESS = 4;

    FrontEnd(boost::asio::io_context& loop, Board& board, const config::Settings& settings,
             sessions::Guards& guards, server::PasswordPool& passwords, LineSlots slots);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Loads (or makes) the host key in `data_dir` and listens; the host key's
    // fingerprint goes to the log.
    Status listen(const boost::asio::ip::address& address, int port,
                  const std::filesystem::path& data_dir);
    unsigned short port() const;
    void stop();

  private:
    void accept();
    void take(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& loop_;
    Board& board_;
    const config::Settings& settings_;
    sessions::Guards& guards_;
    server::PasswordPool& passwords_;
    LineSlots slots_;
    boost::asio::ip::tcp::acceptor acceptor_;
    ssh_bind_struct* bind_ = nullptr;
    // Handshakes under way, by address; shared with the lines, which may end
    // after the front end has stopped.
    std::shared_ptr<std::map<std::string, int>> handshakes_ =
        std::make_shared<std::map<std::string, int>>();
    bool stopped_ = false;
};

}  // namespace board::ssh

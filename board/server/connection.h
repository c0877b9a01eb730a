// One caller's telnet connection: the socket, the telnet protocol, the line
// assembler, the output queue, and the caller's session.
#pragma once

#include "server/caller_line.h"
#include "telnet/protocol.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace board::server {

class PasswordPool;

class Connection : public std::enable_shared_from_this<Connection>, public CallerLine {
  public:
    Connection(boost::asio::ip::tcp::socket socket, Board& board, int channel,
               const config::Settings& settings, sessions::Guards& guards, PasswordPool& passwords,
               std::function<void(int channel)> on_closed);
    ~Connection() override;

    void start() override;
    // Board output for this caller, committed: the one way to its socket
    // for what the caller sees.
    void deliver(std::string_view text) override;
    // Ends the connection at once (board shutdown, dropped slow reader).
    void close() override;

  private:
    bool board_echoes() const override { return telnet_.echoing(); }
    // Nothing queued, being written, or held by the board for its commit.
    bool all_sent() const override;
    void finish(const std::string& how) override;
    void read();
    void received(std::size_t n);
    void queue_bytes(std::string bytes);
    void write_next();

    boost::asio::ip::tcp::socket socket_;
    std::function<void(int)> on_closed_;
    telnet::Protocol telnet_;
    std::array<char, 4096> buffer_{};
    std::string queued_;   // bytes waiting to be written
    std::string writing_;  // bytes being written now
};

}  // namespace board::server

// One caller's telnet connection: the socket, the telnet protocol, the line
// assembler, the output queue, and the caller's session.
#pragma once

#include "server/line.h"
#include "sessions/session.h"
#include "telnet/line_assembler.h"
#include "telnet/protocol.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace board::server {

class PasswordPool;

class Connection : public std::enable_shared_from_this<Connection>,
                   public Line,
                   public sessions::SessionIo {
  public:
    Connection(asio::ip::tcp::socket socket, Board& board, int channel,
               const config::Settings& settings, sessions::Guards& guards, PasswordPool& passwords,
               std::function<void(int channel)> on_closed);
    ~Connection() override;

    void start() override;
    // Board output for this caller, committed: the one way to its socket
    // for what the caller sees.
    void deliver(std::string_view text) override;
    // Ends the connection at once (board shutdown, dropped slow reader).
    void close() override;
    int channel() const { return channel_; }
    // Does what has fallen due on the board's clock: the idle and logon time-outs, the
    // form's ESC wait, a form that ended by itself, the close once the last
    // output is written. Harmless when nothing is due.
    void tick() override;
    // When tick() next has something to do, on the board's clock.
    std::optional<int64_t> next_due_ms() const override;

    // SessionIo: the board's text for this caller, held with the line's output.
    void send(const std::string& text) override;
    void set_password_mode(bool on) override;
    void set_raw_mode(bool on) override;
    void disconnect() override;
    bool hash_password(const std::string& password, std::function<void(std::string)> done) override;
    bool verify_password(const std::string& hash, const std::string& password,
                         std::function<void(bool)> done) override;
    void toggle_utf8() override { utf8_ = !utf8_; }
    bool utf8() const override { return utf8_; }
    const std::string& address() const override { return address_; }

  private:
    void read();
    void received(std::size_t n);
    // Tells the line's held output what the caller has typed so far.
    void note_typed();
    void queue_bytes(std::string bytes);
    void write_next();
    // Nothing queued, being written, or held by the board for its commit.
    bool all_sent() const;
    void finish();
    int64_t idle_limit_ms() const;
    int64_t logon_limit_ms() const;
    // The caller has had its time to log on, and has not.
    bool logon_overdue(int64_t now) const;

    asio::ip::tcp::socket socket_;
    Board& board_;
    int channel_;
    const config::Settings& settings_;
    PasswordPool& passwords_;
    std::function<void(int)> on_closed_;
    std::string address_;  // the caller's, as the socket was accepted
    telnet::Protocol telnet_;
    telnet::LineAssembler lines_;
    sessions::Session session_;
    std::array<char, 4096> buffer_{};
    std::string queued_;    // bytes waiting to be written
    std::string writing_;   // bytes being written now
    bool closing_ = false;  // close once the queue is written
    bool closed_ = false;
    bool utf8_ = false;
    int64_t connected_ms_;                  // on the board's clock
    int64_t last_input_ms_;                 // the caller last typed, on the board's clock
    std::optional<int64_t> key_wait_from_;  // input that may hold a lone ESC
};

}  // namespace board::server

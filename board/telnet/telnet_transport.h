// The bytes of one telnet caller, on an I/O thread: the socket, the telnet
// protocol with its negotiation, and the encoding of what the board sends.
// What the caller typed goes to the line on the board's thread with what the
// negotiation changed; what the board sends comes back, once committed.
#pragma once

#include "lines/read_mode.h"
#include "lines/to_board.h"
#include "lines/transport_echo.h"
#include "telnet/protocol.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace board::telnet {

class TelnetLine;

// What came from the caller in one read.
struct TelnetInput {
    std::string typed;        // the caller's typing, the protocol's own bytes taken out
    bool echoing = false;     // the client lets the board echo
    bool binary_out = false;  // the client takes binary data
    std::optional<WindowSize> size;
    std::optional<std::string> terminal_type;
    lines::TypedEcho echoed;  // what of `typed` the transport echoed itself
};

class TelnetTransport : public std::enable_shared_from_this<TelnetTransport> {
  public:
    // `socket` is on the I/O thread's loop; `output_limit` bounds what the
    // protocol's own answers may pile up for a caller who does not read.
    TelnetTransport(boost::asio::ip::tcp::socket socket, lines::ToBoard<TelnetLine> line,
                    std::size_t output_limit);

    // These run on the I/O thread.
    // Sends the opening offers and starts reading.
    void start();
    // The line has taken what was read: the next read. A read waits for the
    // board, so a caller who types faster than the board takes it is held
    // back by TCP, not by the board's memory; only a line being typed (as
    // `mode` says the board reads next) is read a little ahead and echoed
    // here, up to its end. `discard`: what the caller sends from now on is
    // not wanted (the board said goodbye); it is read and dropped.
    void read_on(bool discard, std::optional<lines::ReadMode> mode);
    // Sends the board's bytes (encoded by the line); the line hears when
    // they are on their way.
    void write(std::string bytes);
    void close();

  private:
    void read();
    void read_more();
    // The echo held back goes out (behind what is queued already).
    void release_echo();
    void received(std::size_t n);
    void queue(std::string bytes, bool board_text);
    void pump();
    void hung_up();

    boost::asio::ip::tcp::socket socket_;
    lines::ToBoard<TelnetLine> line_;
    std::size_t output_limit_;
    Protocol telnet_;
    std::array<char, 4096> buffer_{};
    std::string queued_;                                    // bytes waiting for the write under way
    std::string writing_;                                   // bytes being written
    int board_texts_queued_ = 0, board_texts_writing_ = 0;  // the line's pieces among them
    lines::TransportEcho echo_;
    // Echo made here, held back a moment so that it goes out in one write
    // with the board's answer where that follows at once.
    std::string echo_held_;
    boost::asio::steady_timer echo_wait_;
    bool reading_ = false;
    bool discarding_ = false;
    bool closed_ = false;
};

}  // namespace board::telnet

// One caller's telnet line on the board's thread: what the caller typed, as
// its transport (on an I/O thread) hands it over, goes to the line core; what
// the board sends goes back to the transport. The line core does the rest
// (the session, the character set, the queue).
#pragma once

#include "lines/caller_line.h"
#include "telnet/encode.h"
#include "telnet/telnet_transport.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

namespace board::telnet {

class TelnetLine : public std::enable_shared_from_this<TelnetLine>, public lines::CallerLine {
  public:
    // `socket` is on one of the I/O threads' loops, `io`; `address`: the
    // caller's, the peer's or a proxy's word for it.
    TelnetLine(boost::asio::ip::tcp::socket socket, boost::asio::io_context& io,
               lines::FrontEndParts& parts, int channel, std::string address,
               std::unique_ptr<lines::Hall::Ticket> ticket);
    ~TelnetLine() override;

    void start() override;
    const char* front_end() const override { return "telnet"; }

    // From the transport.
    void came(TelnetInput input);
    void sent() { written(); }
    void hung_up();

  private:
    bool board_echoes() const override { return echoing_; }
    bool transport_open() const override { return true; }
    bool transport_takes_more() const override { return true; }
    // Encoded for the mode the client last agreed to.
    std::string wire_form(std::string text) override { return encode(text, binary_out_); }
    void transport_write(std::string_view bytes) override;
    void close_transport() override;

    boost::asio::io_context& io_;
    lines::IoThreads& threads_;
    std::size_t output_limit_;
    boost::asio::ip::tcp::socket socket_;  // until the transport takes it
    std::shared_ptr<TelnetTransport> transport_;
    bool echoing_ = false;     // the client lets the board echo
    bool binary_out_ = false;  // the client takes binary data
};

}  // namespace board::telnet

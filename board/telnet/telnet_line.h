// One caller's telnet connection: the socket and the telnet protocol. The
// line core does the rest (the session, the character set, the queue).
#pragma once

#include "lines/caller_line.h"
#include "telnet/protocol.h"

#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <memory>
#include <string>

namespace board::telnet {

class TelnetLine : public std::enable_shared_from_this<TelnetLine>, public lines::CallerLine {
  public:
    // `address`: the caller's, the peer's or a proxy's word for it.
    TelnetLine(boost::asio::ip::tcp::socket socket, lines::FrontEndParts& parts, int channel,
               std::string address, std::unique_ptr<lines::Hall::Ticket> ticket);
    ~TelnetLine() override;

    void start() override;

  private:
    bool board_echoes() const override { return telnet_.echoing(); }
    bool transport_open() const override { return true; }
    void transport_write(std::string_view bytes) override;
    std::string wire_form(std::string text) override { return telnet_.encode(text); }
    void close_transport() override;
    void read();
    void received(std::size_t n);

    boost::asio::ip::tcp::socket socket_;
    Protocol telnet_;
    std::array<char, 4096> buffer_{};
};

}  // namespace board::telnet

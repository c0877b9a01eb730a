// One caller on the WebSocket at /ws, on the board's thread: a UTF-8
// terminal of the size the page reports. Its transport (on an I/O thread)
// hands over the caller's keys and window sizes; what the board sends goes
// back to it, a message at a time. The line core does the rest (the
// session, the queue). Over plain TCP or TLS alike.
#pragma once

#include "lines/caller_line.h"
#include "lines/io_threads.h"
#include "web/web_transport.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>
#include <string>

namespace board::web {

template <class Stream>
class WebLine : public std::enable_shared_from_this<WebLine<Stream>>, public lines::CallerLine {
  public:
    // `transport` runs on `io`, one of the I/O threads' loops.
    WebLine(std::shared_ptr<WebTransport<Stream>> transport, boost::asio::io_context& io,
            lines::FrontEndParts& parts, int channel, std::string address,
            std::unique_ptr<lines::Hall::Ticket> ticket);
    ~WebLine() override;

    void start() override;
    const char* front_end() const override { return "web"; }
    // A browser's terminal is UTF-8, whatever the user chose elsewhere.
    void toggle_utf8() override {}
    void set_utf8(bool) override {}

    // From the transport.
    void accepted();                                              // the WebSocket handshake is done
    void came(const std::string& keys, lines::TypedEcho echoed);  // a text message
    void came_size(std::optional<WindowSize> s);  // a binary one: the window's size, if it is one
    void sent() { written(); }
    void hung_up() { finish("the caller hung up"); }

  private:
    void read_on();
    bool board_echoes() const override { return true; }
    // Text messages once the WebSocket handshake is done.
    bool transport_open() const override { return accepted_; }
    bool transport_takes_more() const override { return true; }
    void transport_write(std::string_view bytes) override;
    void close_transport() override;

    boost::asio::io_context& io_;
    lines::IoThreads& threads_;
    std::shared_ptr<WebTransport<Stream>> transport_;
    bool accepted_ = false;
};

}  // namespace board::web

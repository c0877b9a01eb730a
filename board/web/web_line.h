// One caller on the WebSocket at /ws: a UTF-8 terminal of the size the page
// reports. Text messages are keys, binary ones the page's control messages
// (web/window_size.h); the board's output goes out as text messages. Over
// plain TCP or TLS alike.
#pragma once

#include "lines/caller_line.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>
#include <string>

namespace board::web {

template <class Stream>
class WebLine : public std::enable_shared_from_this<WebLine<Stream>>, public lines::CallerLine {
  public:
    // The largest message (and frame) a caller may send: keys come a few at
    // a time, a paste is cut into pieces by the page's terminal.
    static constexpr std::size_t MAX_MESSAGE = 4096;

    WebLine(Stream stream, boost::beast::http::request<boost::beast::http::string_body> upgrade,
            lines::FrontEndParts& parts, int channel, std::string address,
            std::unique_ptr<lines::Hall::Ticket> ticket);
    ~WebLine() override;

    void start() override;
    // A browser's terminal is UTF-8, whatever the user chose elsewhere.
    void toggle_utf8() override {}
    void set_utf8(bool) override {}

  private:
    bool board_echoes() const override { return true; }
    // Text messages once the WebSocket handshake is done.
    bool transport_open() const override { return accepted_; }
    void transport_write(std::string_view bytes) override;
    void close_transport() override;
    void read();
    void received();

    boost::beast::websocket::stream<Stream> ws_;
    boost::beast::http::request<boost::beast::http::string_body> upgrade_;
    boost::beast::flat_buffer in_;
    bool accepted_ = false;
};

}  // namespace board::web

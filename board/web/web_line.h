// One caller on the WebSocket at /ws: a UTF-8 terminal of the size the page
// reports. Text messages are keys, binary ones the page's control messages
// (web/window_size.h); the board's output goes out as text messages. Over
// plain TCP or TLS alike.
#pragma once

#include "server/caller_line.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <functional>
#include <memory>
#include <string>

namespace board::web {

template <class Stream>
class WebLine : public std::enable_shared_from_this<WebLine<Stream>>, public server::CallerLine {
  public:
    // The largest message (and frame) a caller may send: keys come a few at
    // a time, a paste is cut into pieces by the page's terminal.
    static constexpr std::size_t MAX_MESSAGE = 4096;

    WebLine(Stream stream, boost::beast::http::request<boost::beast::http::string_body> upgrade,
            Board& board, int channel, const config::Settings& settings, sessions::Guards& guards,
            server::PasswordPool& passwords, std::string address,
            std::function<void(int channel)> on_closed);
    ~WebLine() override;

    void start() override;
    void deliver(std::string_view text) override;
    void close() override;
    // A browser's terminal is UTF-8, whatever the user chose elsewhere.
    void toggle_utf8() override {}
    void set_utf8(bool) override {}

  private:
    bool board_echoes() const override { return true; }
    bool all_sent() const override;
    void finish(const std::string& how) override;
    void read();
    void received();
    void queue_text(std::string text);
    void write_next();

    boost::beast::websocket::stream<Stream> ws_;
    boost::beast::http::request<boost::beast::http::string_body> upgrade_;
    std::function<void(int)> on_closed_;
    boost::beast::flat_buffer in_;
    std::string queued_;   // text waiting to be written
    std::string writing_;  // text being written now
    bool accepted_ = false;
};

}  // namespace board::web

// The bytes of one caller on the WebSocket at /ws, on an I/O thread: the
// upgrade's answer, the stream's reads and writes, its close handshake, and
// the page's window-size messages. Text messages are keys, binary ones the
// page's control messages (web/window_size.h); the board's output goes out
// as text messages. What came goes to the line on the board's thread; what
// the board sends comes back, once committed, a message at a time.
#pragma once

#include "lines/read_mode.h"
#include "lines/to_board.h"
#include "lines/transport_echo.h"
#include "web/open_connections.h"
#include "web/window_size.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace board::web {

template <class Stream> class WebLine;

template <class Stream>
class WebTransport : public std::enable_shared_from_this<WebTransport<Stream>> {
  public:
    // The largest message (and frame) a caller may send: keys come a few at
    // a time, a paste is cut into pieces by the page's terminal.
    static constexpr std::size_t MAX_MESSAGE = 4096;

    // `counted`: the connection's count among those under way, until the
    // board has answered the upgrade.
    WebTransport(Stream stream,
                 boost::beast::http::request<boost::beast::http::string_body> upgrade,
                 std::unique_ptr<OpenConnections::Counted> counted);

    // These run on the I/O thread.
    // The board took the call on a line: the WebSocket handshake, then reads.
    // `output_limit` bounds what the transport keeps behind a write.
    void start(lines::ToBoard<WebLine<Stream>> line, std::size_t output_limit);
    // The board has no line for it: an HTTP answer, then the connection goes.
    void refuse(unsigned status, std::string text);
    // Writes the board's text as one message; text that comes while a write
    // is under way (the goodbye at the board's stop) is kept behind it.
    void write(std::string text);
    // The line has taken the last message: the next read. A line being
    // typed (as `mode` says the board reads next) is read a little ahead
    // and echoed here, up to its end.
    void read_on(std::optional<lines::ReadMode> mode);
    void close();

  private:
    void read();
    void read_more();
    void received();
    // Messages go out in the order they were queued: the board's, and echo.
    void queue(std::string text, bool board_text);
    // The echo held back goes out (behind what is queued already).
    void release_echo();
    void pump();
    void hung_up();
    void shut();

    boost::beast::websocket::stream<Stream> ws_;
    boost::beast::http::request<boost::beast::http::string_body> upgrade_;
    std::unique_ptr<OpenConnections::Counted> counted_;
    std::optional<lines::ToBoard<WebLine<Stream>>> line_;
    boost::beast::flat_buffer in_;
    struct Message {
        std::string text;
        bool board_text;  // the line hears when it is on its way
    };
    // Behind the message being written: the board's text (the goodbye at
    // the board's stop), bounded by output_limit_, and echo.
    std::deque<Message> queued_;
    std::size_t board_queued_ = 0;  // bytes of the board's text among them
    std::size_t echo_queued_ = 0;   // bytes of echo among them: echo stops past a message's worth
    std::string writing_;           // the message being written
    bool writing_board_text_ = false;
    std::size_t output_limit_ = 0;
    lines::TransportEcho echo_;
    // Echo made here, held back a moment so that it goes out in one message
    // with the board's answer where that follows at once.
    std::string echo_held_;
    boost::asio::steady_timer echo_wait_;
    bool accepted_ = false, writes_ = false, reading_ = false, closed_ = false;
};

}  // namespace board::web

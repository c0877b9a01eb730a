#include "web/web_transport.h"

#include "web/http_response.h"
#include "web/web_line.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <type_traits>
#include <utility>

namespace board::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
// How long an echo made here waits for the board's answer to go with it.
constexpr std::chrono::milliseconds ECHO_WAIT{2};
}  // namespace

template <class Stream>
WebTransport<Stream>::WebTransport(Stream stream,
                                   beast::http::request<beast::http::string_body> upgrade,
                                   std::unique_ptr<OpenConnections::Counted> counted)
    : ws_(std::move(stream)), upgrade_(std::move(upgrade)), counted_(std::move(counted)),
      echo_wait_(ws_.get_executor()) {}

template <class Stream>
void WebTransport<Stream>::start(lines::ToBoard<WebLine<Stream>> line, std::size_t output_limit) {
    line_ = std::move(line);
    output_limit_ = output_limit;
    counted_.reset();  // a call now, no longer a request under way
    if (closed_) return;
    // The board's own limits (idle, logon) apply from here on; the stream's
    // timer is for the handshakes only.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout limits{};
    limits.handshake_timeout = std::chrono::seconds(10);
    limits.idle_timeout = websocket::stream_base::none();
    limits.keep_alive_pings = false;
    ws_.set_option(limits);
    ws_.read_message_max(MAX_MESSAGE);
    ws_.auto_fragment(false);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
        res.set(beast::http::field::server, "board");
        if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) res.set(HSTS_HEADER, HSTS_VALUE);
    }));
    auto self = this->shared_from_this();
    ws_.async_accept(upgrade_, [self](beast::error_code ec) {
        if (self->closed_) return;
        if (ec) return self->hung_up();
        self->upgrade_ = {};
        self->accepted_ = true;
        (*self->line_)([](WebLine<Stream>& l) { l.accepted(); });
        self->read();
    });
}

template <class Stream> void WebTransport<Stream>::refuse(unsigned status, std::string text) {
    if (closed_) return;
    closed_ = true;
    auto res = std::make_shared<Response>(error_response(upgrade_.version(), status, text));
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) res->set(HSTS_HEADER, HSTS_VALUE);
    auto self = this->shared_from_this();
    beast::http::async_write(ws_.next_layer(), *res,
                             [self, res](beast::error_code, std::size_t) { self->shut(); });
}

template <class Stream> void WebTransport<Stream>::read() {
    auto self = this->shared_from_this();
    reading_ = true;
    ws_.async_read(in_, [self](beast::error_code ec, std::size_t) {
        self->reading_ = false;
        if (self->closed_) return;
        // A frame or message beyond the limit, text that is no UTF-8, the
        // page gone: the call ends.
        if (ec) return self->hung_up();
        // The next message is read once the board has taken this one (but
        // for a line being typed, a little ahead): a page that sends faster
        // than the board takes is held back by TCP, not by the board's memory.
        self->received();
    });
}

template <class Stream> void WebTransport<Stream>::read_on(std::optional<lines::ReadMode> mode) {
    echo_.board_took(std::move(mode));
    // The board's answer to what it took comes with this, if at all: the
    // echo goes once that is done.
    if (!echo_held_.empty())
        boost::asio::post(ws_.get_executor(),
                          [self = this->shared_from_this()] { self->release_echo(); });
    read_more();
}

template <class Stream> void WebTransport<Stream>::release_echo() {
    if (closed_ || echo_held_.empty()) return;
    echo_wait_.cancel();
    queue(std::exchange(echo_held_, {}), false);
}

template <class Stream> void WebTransport<Stream>::read_more() {
    if (!closed_ && !reading_ && echo_.may_read()) read();
}

template <class Stream> void WebTransport<Stream>::received() {
    std::string message = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    if (ws_.got_binary()) {
        echo_.echo({}, false);  // a hand-over all the same
        (*line_)([size = parse_window_size(message)](WebLine<Stream>& l) { l.came_size(size); });
        return read_more();
    }
    // A page that does not read gets no more echo here; the board's then,
    // under the board's limit.
    lines::TransportEcho::Made echo =
        echo_.echo(message, echo_queued_ + echo_held_.size() < MAX_MESSAGE);
    if (!echo.text.empty()) {
        if (echo_held_.empty()) {
            echo_wait_.expires_after(ECHO_WAIT);
            echo_wait_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
                if (!ec) self->release_echo();
            });
        }
        echo_held_ += echo.text;
    }
    (*line_)([text = std::move(message), echoed = echo.mark](WebLine<Stream>& l) {
        l.came(text, echoed);
    });
    read_more();
}

template <class Stream> void WebTransport<Stream>::write(std::string text) {
    if (closed_) return;
    echo_.board_wrote();
    if (!echo_held_.empty()) {
        // In one message with the echo held back, which goes first.
        echo_wait_.cancel();
        text.insert(0, std::exchange(echo_held_, {}));
    }
    // The line's queue bounds its text; this is the transport's own bound
    // for what comes while a write is under way (the goodbye at the stop).
    if (writes_ && board_queued_ + writing_.size() + text.size() > output_limit_) return hung_up();
    queue(std::move(text), true);
}

template <class Stream> void WebTransport<Stream>::queue(std::string text, bool board_text) {
    if (closed_ || (text.empty() && !board_text)) return;
    (board_text ? board_queued_ : echo_queued_) += text.size();
    queued_.push_back({std::move(text), board_text});
    pump();
}

template <class Stream> void WebTransport<Stream>::pump() {
    if (closed_ || writes_ || queued_.empty()) return;
    writing_ = std::move(queued_.front().text);
    writing_board_text_ = queued_.front().board_text;
    queued_.pop_front();
    (writing_board_text_ ? board_queued_ : echo_queued_) -= writing_.size();
    writes_ = true;
    ws_.text(true);
    auto self = this->shared_from_this();
    ws_.async_write(boost::asio::buffer(writing_), [self](beast::error_code ec, std::size_t) {
        self->writes_ = false;
        if (self->closed_) return;
        if (ec) return self->hung_up();
        self->writing_.clear();
        if (self->writing_board_text_) (*self->line_)([](WebLine<Stream>& l) { l.sent(); });
        self->pump();
    });
}

template <class Stream> void WebTransport<Stream>::hung_up() {
    close();
    (*line_)([](WebLine<Stream>& l) { l.hung_up(); });
}

template <class Stream> void WebTransport<Stream>::close() {
    if (closed_) return;
    closed_ = true;
    echo_wait_.cancel();
    if (accepted_ && !writes_) {
        // A closing handshake, so that the page knows the board hung up; the
        // stream's handshake time limit bounds the wait for the answer.
        auto self = this->shared_from_this();
        ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    } else {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }
}

template <class Stream> void WebTransport<Stream>::shut() {
    counted_.reset();
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

template class WebTransport<beast::tcp_stream>;
template class WebTransport<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace board::web

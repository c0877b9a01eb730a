#include "web/web_transport.h"

#include "web/http_response.h"
#include "web/web_line.h"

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

template <class Stream>
WebTransport<Stream>::WebTransport(Stream stream,
                                   beast::http::request<beast::http::string_body> upgrade,
                                   std::unique_ptr<OpenConnections::Counted> counted)
    : ws_(std::move(stream)), upgrade_(std::move(upgrade)), counted_(std::move(counted)) {}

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
    ws_.async_read(in_, [self](beast::error_code ec, std::size_t) {
        if (self->closed_) return;
        // A frame or message beyond the limit, text that is no UTF-8, the
        // page gone: the call ends.
        if (ec) return self->hung_up();
        // The next message is read once the board has taken this one: a
        // page that sends faster than the board takes is held back by TCP,
        // not by the board's memory.
        self->received();
    });
}

template <class Stream> void WebTransport<Stream>::read_on() {
    if (!closed_) read();
}

template <class Stream> void WebTransport<Stream>::received() {
    std::string message = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    if (ws_.got_binary()) {
        (*line_)([size = parse_window_size(message)](WebLine<Stream>& l) { l.came_size(size); });
        return;
    }
    (*line_)([text = std::move(message)](WebLine<Stream>& l) { l.came(text); });
}

template <class Stream> void WebTransport<Stream>::write(std::string text) {
    if (closed_) return;
    if (writes_) {
        // The line's queue bounds its text; this is the transport's own bound.
        if (kept_.size() + writing_.size() + text.size() > output_limit_) return hung_up();
        kept_ += text;
        return;
    }
    writing_ = std::move(text);
    write_next();
}

template <class Stream> void WebTransport<Stream>::write_next() {
    writes_ = true;
    ws_.text(true);
    auto self = this->shared_from_this();
    ws_.async_write(boost::asio::buffer(writing_), [self](beast::error_code ec, std::size_t) {
        self->writes_ = false;
        if (self->closed_) return;
        if (ec) return self->hung_up();
        self->writing_.clear();
        (*self->line_)([](WebLine<Stream>& l) { l.sent(); });
        if (!self->kept_.empty()) {
            self->writing_ = std::exchange(self->kept_, {});
            self->write_next();
        }
    });
}

template <class Stream> void WebTransport<Stream>::hung_up() {
    close();
    (*line_)([](WebLine<Stream>& l) { l.hung_up(); });
}

template <class Stream> void WebTransport<Stream>::close() {
    if (closed_) return;
    closed_ = true;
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

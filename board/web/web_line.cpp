#include "web/web_line.h"

#include "host/board.h"
#include "lines/cp437.h"
#include "web/http_response.h"
#include "web/window_size.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <type_traits>

namespace board::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

template <class Stream>
WebLine<Stream>::WebLine(Stream stream, beast::http::request<beast::http::string_body> upgrade,
                         lines::FrontEndParts& parts, int channel, std::string address,
                         std::unique_ptr<lines::Hall::Ticket> ticket)
    : CallerLine(parts, channel, std::move(address), std::move(ticket)), ws_(std::move(stream)),
      upgrade_(std::move(upgrade)) {
    CallerLine::set_utf8(true);
}

template <class Stream> WebLine<Stream>::~WebLine() = default;

template <class Stream> void WebLine<Stream>::start() {
    board_.new_caller(channel_, true);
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
        if (ec) return self->finish("the caller hung up");
        self->upgrade_ = {};
        self->accepted_ = true;
        self->session_.start();
        self->read();
        self->pump_output();
    });
}

template <class Stream> void WebLine<Stream>::read() {
    auto self = this->shared_from_this();
    ws_.async_read(in_, [self](beast::error_code ec, std::size_t) {
        if (self->closed_) return;
        // A frame or message beyond the limit, text that is no UTF-8, the
        // page gone: the call ends.
        if (ec) return self->finish("the caller hung up");
        self->received();
        if (!self->closed_) self->read();
    });
}

template <class Stream> void WebLine<Stream>::received() {
    bytes_came();
    std::string message = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    if (ws_.got_binary()) {
        if (auto size = parse_window_size(message))
            board_.form_resize(channel_, size->cols, size->rows);
        return;
    }
    typed(message);
}

template <class Stream> void WebLine<Stream>::transport_write(std::string_view bytes) {
    ws_.text(true);
    auto self = this->shared_from_this();
    ws_.async_write(boost::asio::buffer(bytes.data(), bytes.size()),
                    [self](beast::error_code ec, std::size_t) {
                        if (self->closed_) return;
                        if (ec) return self->finish("the caller hung up");
                        self->written();
                    });
}

template <class Stream> void WebLine<Stream>::close_transport() {
    auto self = this->shared_from_this();
    if (accepted_ && !writing()) {
        // A closing handshake, so that the page knows the board hung up; the
        // stream's handshake time limit bounds the wait for the answer.
        ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    } else {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }
}

template class WebLine<beast::tcp_stream>;
template class WebLine<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace board::web

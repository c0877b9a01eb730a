/*
 * Carries one call over a WebSocket, from the upgrade request to the hang-up. After start() has
 * answered the request, read() hands each message to received() and then reads again, while
 * write_next() sends the queued output and runs again when that write is done. Each pending
 * operation holds a shared pointer to the line, so the object must be owned by a shared_ptr before
 * start() is called. Errors, the output limit and close() all lead to finish(), which acts only
 * once.
 */
#include "web/web_line.h"

#include "core/log_line.h"
#include "host/board.h"
#include "server/cp437.h"
#include "web/window_size.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>

namespace board::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

template <class Stream>
WebLine<Stream>::WebLine(Stream stream, beast::http::request<beast::http::string_body> upgrade,
                         Board& board, int channel, const config::Settings& settings,
                         sessions::Guards& guards, server::PasswordPool& passwords,
                         std::string address, std::function<void(int)> on_closed)
    : CallerLine(board, channel, settings, guards, passwords, std::move(address)),
      ws_(std::move(stream)), upgrade_(std::move(upgrade)), on_closed_(std::move(on_closed)) {
    // Named with its class because the override in WebLine does nothing; an unqualified call would
    // leave the base unchanged.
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
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(beast::http::field::server, "board"); }));
    auto self = this->shared_from_this();
    ws_.async_accept(upgrade_, [self](beast::error_code ec) {
        if (self->closed_) return;
        if (ec) return self->finish("the caller hung up");
        self->upgrade_ = {};
        // Until this is set, write_next() sends nothing and delivered text waits in queued_, where
        // it already counts toward the output limit. finish() also reads it, to know whether a
        // closing handshake is possible.
        self->accepted_ = true;
        self->session_.start();
        self->read();
        self->write_next();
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
        // Handling the message may itself have ended the call, so closed_ is tested again before
        // the next read.
        if (!self->closed_) self->read();
    });
}

template <class Stream> void WebLine<Stream>::received() {
    // Copied out first, then consumed: async_read appends to in_, so a message left there would
    // run into the next one.
    std::string message = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    if (ws_.got_binary()) {
        if (auto size = parse_window_size(message))
            board_.form_resize(channel_, size->cols, size->rows);
        return;
    }
    typed(message);
}

// Converted before queueing, so the output limit counts UTF-8 bytes: a box-drawing character is
// one byte in CP437 and three here.
template <class Stream> void WebLine<Stream>::deliver(std::string_view text) {
    if (closed_ || text.empty()) return;
    queue_text(server::cp437_to_utf8(text));
}

template <class Stream> void WebLine<Stream>::queue_text(std::string text) {
    if (closed_ || text.empty()) return;
    queued_ += text;
    // A caller who does not read is dropped before the queue grows without end.
    if (queued_.size() + writing_.size() > settings_.output_limit) {
        log_event("line %d dropped: output not read", channel_);
        // Only the waiting text is dropped. writing_ must stay as it is, since a write in progress
        // still reads from it.
        queued_.clear();
        return finish("the caller hung up");
    }
    if (writing_.empty()) write_next();
}

template <class Stream> void WebLine<Stream>::write_next() {
    if (closed_ || !accepted_) return;
    if (queued_.empty()) {
        if (closing_ && all_sent()) finish("the caller hung up");
        return;
    }
    // async_write needs its buffer unchanged until it completes, so text arriving meanwhile goes
    // into queued_. Several texts queued during one write leave together as the next message.
    writing_.swap(queued_);
    queued_.clear();
    ws_.text(true);
    auto self = this->shared_from_this();
    ws_.async_write(boost::asio::buffer(writing_), [self](beast::error_code ec, std::size_t) {
        if (self->closed_) return;
        // Cleared before the error is looked at, because an empty writing_ tells queue_text() and
        // finish() that no write is in progress.
        self->writing_.clear();
        if (ec) return self->finish("the caller hung up");
        self->write_next();
    });
}

template <class Stream> bool WebLine<Stream>::all_sent() const {
    return writing_.empty() && queued_.empty() && !output_pending();
}

template <class Stream> void WebLine<Stream>::close() {
    session_.hang_up("the board shut down");
    finish("the board shut down");
}

template <class Stream> void WebLine<Stream>::finish(const std::string& how) {
    if (closed_) return;
    // Set before the calls below, so that a deliver() or finish() reached from them returns at
    // once.
    closed_ = true;
    session_.hang_up(how);
    board_.caller_gone(channel_);
    // Keeps the object alive to the end of this function, even if on_closed_ drops the owner's
    // pointer.
    auto self = this->shared_from_this();
    if (accepted_ && writing_.empty()) {
        // A closing handshake, so that the page knows the board hung up; the
        // stream's handshake time limit bounds the wait for the answer.
        ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    } else {
        // With no handshake done, or with a write still pending, the socket is closed at once; the
        // pending handlers then find closed_ set and return.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }
    if (on_closed_) on_closed_(channel_);
}

// The member functions are defined in this source file, so another stream type needs its own line
// here to link.
template class WebLine<beast::tcp_stream>;
template class WebLine<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace board::web

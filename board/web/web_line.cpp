#include "web/web_line.h"

#include "host/board.h"
#include "lines/front_end.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace board::web {

namespace beast = boost::beast;

template <class Stream>
WebLine<Stream>::WebLine(std::shared_ptr<WebTransport<Stream>> transport,
                         boost::asio::io_context& io, lines::FrontEndParts& parts, int channel,
                         std::string address, std::unique_ptr<lines::Hall::Ticket> ticket)
    : CallerLine(parts, channel, std::move(address), std::move(ticket)), io_(io),
      threads_(parts.io), transport_(std::move(transport)) {
    CallerLine::set_utf8(true);
}

template <class Stream> WebLine<Stream>::~WebLine() {
    // The transport ends on its own thread.
    boost::asio::post(io_, [t = std::move(transport_)] {});
}

template <class Stream> void WebLine<Stream>::start() {
    board_.new_caller(channel_, true);
    bytes_came();  // the page's request for the WebSocket, before the line
    threads_.post(
        io_, [t = transport_, line = lines::ToBoard<WebLine>(threads_, io_, this->weak_from_this()),
              limit = settings_.output_limit]() mutable { t->start(std::move(line), limit); });
}

template <class Stream> void WebLine<Stream>::accepted() {
    if (closed_) return;
    accepted_ = true;
    session_.start();
    pump_output();
}

template <class Stream>
void WebLine<Stream>::came(const std::string& keys, lines::TypedEcho echoed) {
    if (closed_) return;
    bytes_came();
    typed(keys, echoed);
    read_on();
}

template <class Stream> void WebLine<Stream>::came_size(std::optional<WindowSize> size) {
    if (closed_) return;
    bytes_came();
    if (size) board_.form_resize(channel_, size->cols, size->rows);
    read_on();
}

template <class Stream> void WebLine<Stream>::read_on() {
    // The next read, in the mode the board reads in now that it took this.
    threads_.post(io_, [t = transport_, mode = read_mode()] { t->read_on(mode); });
}

template <class Stream> void WebLine<Stream>::transport_write(std::string_view) {
    // The bytes go to the transport, which holds them until they are written.
    threads_.post(
        io_, [t = transport_, bytes = take_writing()]() mutable { t->write(std::move(bytes)); });
}

template <class Stream> void WebLine<Stream>::close_transport() {
    threads_.post(io_, [t = transport_] { t->close(); });
}

// The member functions are defined in this source file, so another stream type needs its own line
// here to link.
template class WebLine<beast::tcp_stream>;
template class WebLine<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace board::web

/*
 * Gives a web call its line or turns it away. With a free line and a hall ticket, a WebLine takes
 * over the transport, goes into its slot and is started; otherwise the refusal is logged and the
 * transport answers 503 on its own loop. The transport is moved out on each path, so nothing here
 * may use it afterwards.
 */
#include "web/call_seat.h"

#include "lines/hall.h"
#include "lines/refusal_log.h"
#include "web/web_line.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace board::web {

namespace beast = boost::beast;

template <class Stream>
void seat_call(std::shared_ptr<WebTransport<Stream>> transport, boost::asio::io_context& io,
               Shared& shared, const std::string& address) {
    // The last reference goes to the transport's own thread with the answer.
    const auto refuse = [&](const char* why, const char* text) {
        shared.parts.refusals.refused(address, "web call", why);
        boost::asio::post(io, [t = std::move(transport), text = std::string(text)]() mutable {
            t->refuse(503, std::move(text));
        });
    };
    // Once the board has stopped, the call is closed with neither an answer nor a logged refusal.
    if (shared.stopped) {
        boost::asio::post(io, [t = std::move(transport)] { t->close(); });
        return;
    }
    const int line = shared.parts.slots.free_line();
    if (line < 0)
        return refuse("no room to log on", "All lines are busy. Please call again later.");
    auto ticket = shared.parts.hall.enter(address);
    if (!ticket) return refuse("too many logging on from there", lines::Hall::REFUSED);
    auto caller = std::make_shared<WebLine<Stream>>(std::move(transport), io, shared.parts, line,
                                                    address, std::move(ticket));
    // The slot is filled only now, so a refusal above has no line to give back.
    shared.parts.slots.occupy(line, caller);
    caller->start();
}

// The template's body is in this source file, so each stream type needs an instantiation here:
// plain TCP, then TLS.
template void seat_call(std::shared_ptr<WebTransport<beast::tcp_stream>>, boost::asio::io_context&,
                        Shared&, const std::string&);
template void seat_call(std::shared_ptr<WebTransport<beast::ssl_stream<beast::tcp_stream>>>,
                        boost::asio::io_context&, Shared&, const std::string&);

}  // namespace board::web

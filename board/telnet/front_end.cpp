/*
 * Takes an accepted telnet socket to a running line. The caller's address comes from the peer or,
 * behind a proxy, from the header read first; take() then needs a free line and a ticket from the
 * hall, and without either the caller gets a short text and the refusal is logged. A seated
 * caller's socket moves to an I/O loop, while its TelnetLine is started from here.
 */
#include "telnet/front_end.h"

#include "lines/connection_source.h"
#include "lines/hall.h"
#include "lines/io_threads.h"
#include "lines/refusal_log.h"
#include "telnet/telnet_line.h"

#include <boost/asio/write.hpp>

namespace board::telnet {

FrontEnd::FrontEnd(lines::FrontEndParts& parts)
    : parts_(parts),
      listeners_(parts.loop, [this](boost::asio::ip::tcp::socket s) { accepted(std::move(s)); }) {}

FrontEnd::~FrontEnd() {
    stop();
}

Status FrontEnd::listen(const boost::asio::ip::address& address) {
    return listeners_.listen(address, parts_.settings.port, "");
}

unsigned short FrontEnd::port() const {
    return listeners_.port();
}

void FrontEnd::stop() {
    stopped_ = true;
    listeners_.close();
}

void FrontEnd::accepted(boost::asio::ip::tcp::socket socket) {
    if (!parts_.settings.proxy_protocol) {
        std::string address = lines::peer_address(socket);
        return take(std::move(socket), std::move(address));
    }
    lines::read_proxy_header(std::move(socket), parts_.settings, parts_.refusals, "telnet",
                             [this](boost::asio::ip::tcp::socket s, std::string address) {
                                 // The header may be complete only after stop() has run; the
                                 // socket is then dropped, which closes it.
                                 if (!stopped_) take(std::move(s), std::move(address));
                             });
}

namespace {
// A short answer to a connection that is not taken, then the connection goes.
void refuse(boost::asio::ip::tcp::socket& socket, const std::string& text) {
    const std::string line = "\r\n" + text + "\r\n";
    boost::system::error_code ec;
    // Without blocking, a peer that takes no bytes cannot hold up this thread: the write gives up
    // with an error, which is ignored because the socket closes next.
    socket.non_blocking(true, ec);
    boost::asio::write(socket, boost::asio::buffer(line), ec);
    socket.close(ec);
}
}  // namespace

void FrontEnd::take(boost::asio::ip::tcp::socket socket, std::string address) {
    // The number is claimed only by occupy() below, so control must not go back to the loop in
    // between, or two callers could get the same line.
    const int line = parts_.slots.free_line();
    if (line < 0) {
        parts_.refusals.refused(address, "telnet", "no room to log on");
        return refuse(socket, "All lines are busy. Please call again later.");
    }
    auto ticket = parts_.hall.enter(address);
    if (!ticket) {
        parts_.refusals.refused(address, "telnet", "too many logging on from there");
        return refuse(socket, lines::Hall::REFUSED);
    }
    boost::system::error_code ec;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    // The caller's bytes go to an I/O thread; its line stays on the board's.
    boost::asio::io_context& io = parts_.io.next();
    // An asio socket stays bound to its loop, so the native handle is released and assigned to a
    // new socket on `io`. The protocol must be read before the release. This call also overwrites
    // `ec`, so a failed no_delay does not end the call.
    const auto protocol = socket.local_endpoint(ec).protocol();
    boost::asio::ip::tcp::socket moved(io);
    if (!ec) moved.assign(protocol, socket.release(ec), ec);
    if (ec) return;  // the connection is gone already
    auto caller = std::make_shared<TelnetLine>(std::move(moved), io, parts_, line,
                                               std::move(address), std::move(ticket));
    parts_.slots.occupy(line, caller);
    caller->start();
}

}  // namespace board::telnet

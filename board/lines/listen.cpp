/*
 * Opens listening sockets and keeps one accept pending on each. Listeners::listen() opens a socket
 * through listen_on(), stores it and starts accept(), whose handler passes the new socket to take_
 * and calls accept() again. After an error the next accept waits 200 ms on the listener's timer.
 * close() sets closed_, which both handlers check before they go on.
 */
#include "lines/listen.h"

#include "core/log_line.h"

#include <chrono>

namespace board::lines {

std::string host_text(const boost::asio::ip::address& address) {
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

Status listen_on(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::address& address,
                 int port, const std::string& for_what) {
    boost::system::error_code ec;
    const boost::asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    // Needs the open socket and must precede bind(), which is where address reuse is decided.
    if (!ec) acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec)
        return failure("cannot listen" + for_what + " on " + host_text(address) + ":" +
                       std::to_string(port) + ": " + ec.message());
    return {};
}

unsigned short bound_port(const boost::asio::ip::tcp::acceptor& acceptor) {
    boost::system::error_code ec;
    const auto endpoint = acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

Status Listeners::listen(const boost::asio::ip::address& address, int port,
                         const std::string& for_what) {
    if (!listeners_.empty()) port = this->port();
    auto l = std::make_unique<Listener>(loop_);
    // On failure the new listener is destroyed here, and those already listening carry on.
    if (Status listening = listen_on(l->acceptor, address, port, for_what); !listening)
        return listening;
    // Held by pointer: the handlers keep a reference to the Listener, which must stay valid when
    // the vector grows.
    listeners_.push_back(std::move(l));
    accept(*listeners_.back());
    return {};
}

unsigned short Listeners::port() const {
    return listeners_.empty() ? 0 : bound_port(listeners_.front()->acceptor);
}

void Listeners::close() {
    // Set first, because cancelled handlers still run. The timer's handler ignores its error code,
    // so without the flag it would call accept() on a closed acceptor.
    closed_ = true;
    for (auto& l : listeners_) {
        boost::system::error_code ec;
        l->acceptor.close(ec);
        l->pause.cancel();
    }
}

void Listeners::accept(Listener& l) {
    l.acceptor.async_accept(
        [this, &l](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (closed_) return;
            if (ec) {
                // Out of descriptors or a passing fault: wait a little, never spin.
                log_event("accept: %s", ec.message().c_str());
                l.pause.expires_after(std::chrono::milliseconds(200));
                l.pause.async_wait([this, &l](boost::system::error_code) {
                    if (!closed_) accept(l);
                });
                return;
            }
            take_(std::move(socket));
            accept(l);
        });
}

}  // namespace board::lines

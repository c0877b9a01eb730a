// Opening a front end's listening sockets, the same way for each: the
// address reused at once after a restart, one error that names where, and
// one socket for each address the board listens on.
#pragma once

#include "core/result.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace board::lines {

// "127.0.0.1" or "[::1]": an IPv6 address is bracketed, so that a port after
// it does not read as part of it.
std::string host_text(const boost::asio::ip::address& address);

// Binds and listens; the failure reads "cannot listen<for> on HOST:PORT: why"
// (`for` is e.g. " for SSH", or empty for telnet).
Status listen_on(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::address& address,
                 int port, const std::string& for_what);

// The port the acceptor is bound to; 0 when it is not.
unsigned short bound_port(const boost::asio::ip::tcp::acceptor& acceptor);

// A front end's listening sockets, one per address, all on one port, each
// handing what it accepts to the same routine.
class Listeners {
  public:
    using Take = std::function<void(boost::asio::ip::tcp::socket)>;
    Listeners(boost::asio::io_context& loop, Take take) : loop_(loop), take_(std::move(take)) {}

    // Listens on one more address and accepts there; after the first, at
    // the port the first is bound to (the one the system chose for port 0).
    Status listen(const boost::asio::ip::address& address, int port, const std::string& for_what);
    // The port as bound; 0 before the first listen.
    unsigned short port() const;
    void close();

  private:
    struct Listener {
        explicit Listener(boost::asio::io_context& loop) : acceptor(loop), pause(loop) {}
        boost::asio::ip::tcp::acceptor acceptor;
        boost::asio::steady_timer pause;
    };
    void accept(Listener& l);

    boost::asio::io_context& loop_;
    Take take_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    bool closed_ = false;
};

}  // namespace board::lines

// Opening a front end's listening socket, the same way for each: the
// address reused at once after a restart, and one error that names where.
#pragma once

#include "core/result.h"

#include <boost/asio/ip/tcp.hpp>

#include <string>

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

}  // namespace board::lines

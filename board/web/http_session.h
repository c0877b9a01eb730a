// One HTTP connection: requests read with bounded headers and bodies, each
// answered from the routes, until it closes or upgrades to a call at /ws.
// It runs on an I/O thread; what is the board's it asks for by a post.
#pragma once

#include "web/shared.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

namespace board::web {

// Takes an accepted socket (TLS when the front end has it), on `io`, one of
// the I/O threads' loops, and serves it there; `counted`: its count among
// the connections under way. From a trusted proxy (`proxied`), each
// request's caller is the one its Forwarded or X-Forwarded-For names; from
// any other peer, the peer, and those headers are ignored.
void serve_http(boost::asio::ip::tcp::socket socket, std::string peer, bool proxied,
                std::unique_ptr<OpenConnections::Counted> counted, boost::asio::io_context& io,
                std::shared_ptr<Shared> shared);

}  // namespace board::web

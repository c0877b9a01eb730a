// A call's line, on the board's thread: the HTTP session (on an I/O thread)
// has checked the upgrade's name and page, and asks here for a free line and
// a place in the hall, which are the board's. The answer goes back to the
// transport: the call starts on its line, or it is refused with an HTTP
// answer (503) and the refusal is logged.
#pragma once

#include "web/shared.h"
#include "web/web_transport.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>

namespace board::web {

// `transport` runs on `io`; `address`: the caller's.
template <class Stream>
void seat_call(std::shared_ptr<WebTransport<Stream>> transport, boost::asio::io_context& io,
               Shared& shared, const std::string& address);

}  // namespace board::web

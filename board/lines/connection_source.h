// Where a fresh connection comes from: its peer, or, behind a trusted TCP
// proxy that starts each connection with a PROXY header, the caller the
// header names. The header is read before the front end's own protocol
// starts (telnet's negotiation, libssh's key exchange) and byte for byte,
// so that nothing of the caller's own is read with it.
#pragma once

#include "config/board_config.h"
#include "lines/refusal_log.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace board::lines {

// The time a proxy has to send its header.
inline constexpr std::chrono::seconds PROXY_HEADER_TIME{5};

// The peer's address ("unknown" when the socket has none any more).
std::string peer_address(const boost::asio::ip::tcp::socket& socket);

// Whether board.toml's trusted_proxies hold the socket's peer.
bool from_trusted_proxy(const boost::asio::ip::tcp::socket& socket,
                        const config::Settings& settings);

using Proxied = std::function<void(boost::asio::ip::tcp::socket socket, std::string address)>;

// Reads the PROXY header and hands the socket on with the caller's address
// (the proxy's own for its own connections). A peer that is not a trusted
// proxy, or a header that is not one or does not come in time, closes the
// connection and tells `refusals` (which logs the peer once a minute, naming
// `front_end`, "telnet"); `then` is not called.
void read_proxy_header(boost::asio::ip::tcp::socket socket, const config::Settings& settings,
                       RefusalLog& refusals, const char* front_end, Proxied then);

}  // namespace board::lines

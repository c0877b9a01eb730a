// The PROXY header a TCP proxy (HAProxy and its like) sends first on each
// connection it passes on, naming the caller it took the connection from:
// version 1, a line of text ("PROXY TCP4 SRC DST SPORT DPORT\r\n"), or
// version 2, binary (a 12-byte signature, command, family, length,
// addresses, extensions). Pure code: the front ends read the bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace board::lines {

// The most a header may take (version 1's limit is 107); a longer one is
// refused rather than read.
inline constexpr std::size_t PROXY_HEADER_LIMIT = 1024;

enum class ProxyParse { incomplete, invalid, complete };

struct ProxyHeader {
    ProxyParse state = ProxyParse::incomplete;
    // Incomplete: how many bytes to read next, all of them still the
    // header's, so that nothing of the caller's own is read with it.
    std::size_t more = 0;
    // Complete: the header's length, and the caller's address. None when the
    // header names nobody: the proxy's own connection (a health check), or
    // a caller the header gives no IPv4 or IPv6 address for.
    std::size_t size = 0;
    std::optional<std::string> source;
};

// Reads the header at the start of `bytes`: what came so far of the
// connection, or more.
ProxyHeader parse_proxy_header(std::string_view bytes);

}  // namespace board::lines

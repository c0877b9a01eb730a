/*
 * Parses a PROXY header from the bytes received so far and keeps no state between calls: after an
 * incomplete result the caller reads more and passes everything again from the start.
 * parse_proxy_header() picks the version by the opening bytes, then version_1() or version_2()
 * checks the rest. Either one asks for more bytes, rejects the header, or reports its length with
 * the source address if there is one.
 */
#include "lines/proxy_header.h"

#include "core/ip_network.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace board::lines {

namespace {

constexpr std::string_view V1_START = "PROXY ";
constexpr std::size_t V1_SHORTEST = 15;  // "PROXY UNKNOWN\r\n"
constexpr std::size_t V1_LONGEST = 107;
// The length is given because the fifth byte is NUL: built from the literal alone, the view would
// end after four.
constexpr std::string_view V2_SIGNATURE{"\r\n\r\n\0\r\nQUIT\n", 12};
constexpr std::size_t V2_FIXED = 16;  // signature, command, family, length

ProxyHeader invalid() {
    return {ProxyParse::invalid, 0, 0, std::nullopt};
}

ProxyHeader incomplete(std::size_t more) {
    return {ProxyParse::incomplete, more, 0, std::nullopt};
}

ProxyHeader complete(std::size_t size, std::optional<std::string> source) {
    return {ProxyParse::complete, 0, size, std::move(source)};
}

// Whether `bytes` could still begin `with` (or begins with all of it).
bool may_begin(std::string_view bytes, std::string_view with) {
    // Only the shared length is compared, so "PRO" may still begin "PROXY " while "PRX" may not.
    const std::size_t n = std::min(bytes.size(), with.size());
    return bytes.substr(0, n) == with.substr(0, n);
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        const std::size_t space = line.find(' ', at);
        // For the last word space is npos, and substr() cuts the oversized count to what is left.
        // Two spaces in a row yield an empty word, which the checks in version_1_line() then
        // reject.
        out.push_back(line.substr(at, space - at));
        if (space == std::string_view::npos) return out;
        at = space + 1;
    }
}

bool port_number(std::string_view text) {
    // Five digits at most keep value at 99999 or below, so it can't overflow before the range
    // check.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// An address of the family the header names: inet_pton, so that "TCP4"
// takes dotted IPv4 only and "TCP6" IPv6 only.
std::optional<IpAddress> address_of(std::string_view text, int family) {
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a terminated string, which a view into the line is not.
    const std::string s(text);
    IpAddress a;
    if (inet_pton(family, s.c_str(), a.bytes.data()) != 1) return std::nullopt;
    a.v4 = family == AF_INET;
    return unmapped(a);
}

// "PROXY TCP4 SRC DST SPORT DPORT", "PROXY TCP6 ...", "PROXY UNKNOWN ...",
// without its CRLF.
ProxyHeader version_1_line(std::string_view line, std::size_t size) {
    const std::vector<std::string_view> w = words(line);
    // Whatever follows UNKNOWN is ignored, so this comes before the word count is checked.
    if (w.size() >= 2 && w[1] == "UNKNOWN") return complete(size, std::nullopt);
    if (w.size() != 6 || (w[1] != "TCP4" && w[1] != "TCP6")) return invalid();
    const int family = w[1] == "TCP4" ? AF_INET : AF_INET6;
    const auto source = address_of(w[2], family);
    // The destination and both ports are checked as well, though only the source is returned.
    if (!source || !address_of(w[3], family) || !port_number(w[4]) || !port_number(w[5]))
        return invalid();
    return complete(size, ip_text(*source));
}

ProxyHeader version_1(std::string_view bytes) {
    const std::size_t seen = std::min(bytes.size(), V1_LONGEST);
    for (std::size_t i = 0; i < seen; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            // The CR is the last byte so far, so exactly the LF is outstanding.
            if (i + 1 == bytes.size()) return incomplete(1);
            if (bytes[i + 1] != '\n') return invalid();
            return version_1_line(bytes.substr(0, i), i + 2);
        }
        if (c < 0x20 || c > 0x7e) return invalid();
    }
    if (seen == V1_LONGEST) return invalid();
    // Asks for no more than the shortest header still lacks: 9 after the 6 bytes "PROXY ". From 15
    // bytes on it asks for one at a time, as the line may end at any byte.
    return incomplete(std::max<std::size_t>(1, V1_SHORTEST - std::min(bytes.size(), V1_SHORTEST)));
}

ProxyHeader version_2(std::string_view bytes) {
    if (bytes.size() < V2_FIXED) return incomplete(V2_FIXED - bytes.size());
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const unsigned version = byte(12) >> 4, command = byte(12) & 0x0f;
    const unsigned family = byte(13) >> 4, transport = byte(13) & 0x0f;
    // The length is big-endian and counts what follows the fixed part: bytes 0x00 0x0C give 16 +
    // 12 = 28.
    const std::size_t size = V2_FIXED + (std::size_t{byte(14)} << 8 | byte(15));
    // Judged on the declared size, so an oversized header is refused before its remainder is
    // awaited.
    if (version != 2 || command > 1 || size > PROXY_HEADER_LIMIT) return invalid();
    if (bytes.size() < size) return incomplete(size - bytes.size());
    if (command == 0) return complete(size, std::nullopt);  // the proxy's own connection
    constexpr unsigned UNSPEC = 0, INET = 1, INET6 = 2, UNIX = 3, STREAM = 1;
    if (family == UNSPEC) return complete(size, std::nullopt);
    if (family > UNIX || transport != STREAM) return invalid();
    // Two addresses and two 2-byte ports: 4 + 4 + 4 = 12 for IPv4, 16 + 16 + 4 = 36 for IPv6. A
    // UNIX pair is two paths of 108 bytes, 216.
    const std::size_t addresses = family == INET ? 12 : family == INET6 ? 36 : 216;
    // A longer body is accepted: extensions after the addresses are not read, but size covers
    // them, so the caller can skip the whole header.
    if (size - V2_FIXED < addresses) return invalid();
    if (family == UNIX) return complete(size, std::nullopt);
    IpAddress source;
    source.v4 = family == INET;
    // The source address comes first, directly after the fixed part.
    std::copy_n(bytes.begin() + V2_FIXED, source.v4 ? 4 : 16, source.bytes.begin());
    return complete(size, ip_text(unmapped(source)));
}

}  // namespace

ProxyHeader parse_proxy_header(std::string_view bytes) {
    // A byte at a time until the start is known, so that a connection that
    // sends no header at all is refused at its first byte, not on a time-out.
    if (bytes.empty()) return incomplete(1);
    // The two starts differ in their first byte, CR against 'P', so one byte settles the version.
    if (may_begin(bytes, V2_SIGNATURE)) {
        if (bytes.size() < V2_SIGNATURE.size()) return incomplete(1);
        return version_2(bytes);
    }
    if (!may_begin(bytes, V1_START)) return invalid();
    if (bytes.size() < V1_START.size()) return incomplete(1);
    return version_1(bytes);
}

}  // namespace board::lines

// IP addresses and networks as board.toml and the proxies in front of the
// board write them: "192.0.2.7", "2001:db8::1", "10.0.0.0/8", "fd00::/8".
// An IPv4 address as an IPv6 socket sees it ("::ffff:192.0.2.7") is that
// IPv4 address, so that one caller has one address whichever way it came.
#pragma once

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address in the first four
    bool v4 = false;
};

// An IPv6 address that is an IPv4 one ("::ffff:192.0.2.7") as that one.
inline IpAddress unmapped(IpAddress a) {
    static constexpr std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (!a.v4 && std::equal(std::begin(mapped), std::end(mapped), a.bytes.begin())) {
        std::copy(a.bytes.begin() + 12, a.bytes.end(), a.bytes.begin());
        std::fill(a.bytes.begin() + 4, a.bytes.end(), 0);
        a.v4 = true;
    }
    return a;
}

// The address `text` writes, without a scope ("%eth0"); none for anything else.
inline std::optional<IpAddress> parse_ip(std::string_view text) {
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    const std::string s(text);
    IpAddress a;
    if (inet_pton(AF_INET, s.c_str(), a.bytes.data()) == 1) {
        a.v4 = true;
        return a;
    }
    if (inet_pton(AF_INET6, s.c_str(), a.bytes.data()) != 1) return std::nullopt;
    return unmapped(a);
}

// The usual text of the address ("192.0.2.7", "2001:db8::1").
inline std::string ip_text(const IpAddress& a) {
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(a.v4 ? AF_INET : AF_INET6, a.bytes.data(), out, sizeof out);
    return out;
}

struct IpNetwork {
    IpAddress base;
    int prefix = 0;  // bits of `base` an address must share
};

// "ADDRESS" (that address alone) or "ADDRESS/BITS"; none for anything else.
inline std::optional<IpNetwork> parse_network(std::string_view text) {
    const std::size_t slash = text.find('/');
    const auto base = parse_ip(text.substr(0, slash));
    if (!base) return std::nullopt;
    const int most = base->v4 ? 32 : 128;
    int prefix = most;
    if (slash != std::string_view::npos) {
        const std::string_view bits = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
        if (bits.empty() || bits.size() > 3 || ec != std::errc() ||
            end != bits.data() + bits.size() || prefix < 0 || prefix > most)
            return std::nullopt;
    }
    return IpNetwork{*base, prefix};
}

inline bool contains(const IpNetwork& n, const IpAddress& a) {
    if (n.base.v4 != a.v4) return false;
    const int whole = n.prefix / 8, rest = n.prefix % 8;
    if (!std::equal(a.bytes.begin(), a.bytes.begin() + whole, n.base.bytes.begin())) return false;
    if (rest == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return (a.bytes[static_cast<std::size_t>(whole)] & mask) ==
           (n.base.bytes[static_cast<std::size_t>(whole)] & mask);
}

// Whether `address` (a scope after '%' aside) lies in one of `networks`, as
// parse_network reads them; a text it does not read matches nothing.
inline bool in_networks(const std::vector<std::string>& networks, std::string_view address) {
    const auto a = parse_ip(address.substr(0, address.find('%')));
    if (!a) return false;
    return std::any_of(networks.begin(), networks.end(), [&](const std::string& text) {
        const auto n = parse_network(text);
        return n && contains(*n, *a);
    });
}

}  // namespace board

/*
 * Turns the raw bytes of two telnet sub-negotiations into a checked window size and a cleaned
 * terminal name. Both entry points depend on their arguments alone: bad input gives back the
 * current size, or no name at all.
 */
#include "telnet/subnegotiation.h"

#include "telnet/codes.h"

namespace board::telnet {

namespace {

// `at + 1` must lie inside `bytes`. The unsigned casts keep a high byte from sign-extending: 0x01
// 0x2C gives 256 + 44 = 300.
std::uint16_t read_u16(std::string_view bytes, std::size_t at) {
    const auto hi = static_cast<std::uint8_t>(bytes[at]);
    const auto lo = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

std::uint16_t pick(std::uint16_t reported, std::uint16_t current, std::uint16_t lo,
                   std::uint16_t hi) {
    return reported >= lo && reported <= hi ? reported : current;
}

}  // namespace

WindowSize apply_naws(std::string_view payload, WindowSize current) {
    if (payload.size() != 4) return current;
    // Each dimension is judged alone: with 80x24 current, a reported 0x50 gives 80x50.
    return WindowSize{pick(read_u16(payload, 0), current.width, min_width, max_width),
                      pick(read_u16(payload, 2), current.height, min_height, max_height)};
}

std::optional<std::string> parse_terminal_type(std::string_view payload) {
    if (payload.empty() || static_cast<std::uint8_t>(payload[0]) != ttype::IS) return std::nullopt;
    std::string type;
    for (char c : payload.substr(1)) {
        if (type.size() == max_terminal_type) break;
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x21 && b <= 0x7E) type.push_back(c);
    }
    if (type.empty()) return std::nullopt;
    return type;
}

}  // namespace board::telnet

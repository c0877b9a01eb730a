// Reading the sub-negotiations the board understands: the client's window size
// (NAWS, RFC 1073) and its terminal type (TERMINAL-TYPE, RFC 1091). Payloads
// are given without the option byte and with IAC doubling already undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board::telnet {

// Columns and rows of the caller's screen.
struct WindowSize {
    std::uint16_t width = 80;
    std::uint16_t height = 24;
    bool operator==(const WindowSize&) const = default;
};

// Sizes outside these ranges are not believed; 0 means "not known".
inline constexpr std::uint16_t min_width = 20;
inline constexpr std::uint16_t min_height = 5;
inline constexpr std::uint16_t max_width = 1000;
inline constexpr std::uint16_t max_height = 1000;

// Longest terminal type kept (RFC 1091 names are at most 40 characters).
inline constexpr std::size_t max_terminal_type = 40;

// Applies a NAWS payload (2-byte width, 2-byte height, network order) to
// `current`. A dimension that is 0 or out of range keeps its current value; a
// payload that is not exactly 4 bytes changes nothing.
WindowSize apply_naws(std::string_view payload, WindowSize current);

// The terminal type in a TERMINAL-TYPE IS payload: bytes other than printable
// ASCII (0x21 to 0x7E) are left out and the text is cut at max_terminal_type.
// Nothing when the payload is not an IS or leaves no text.
std::optional<std::string> parse_terminal_type(std::string_view payload);

}  // namespace board::telnet

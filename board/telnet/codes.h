// Byte values of the telnet protocol: commands and the option numbers the
// board talks about.
#pragma once

#include <cstdint>

namespace board::telnet {

// Commands (RFC 854). Each follows an IAC byte.
namespace cmd {
inline constexpr std::uint8_t SE = 240;    // end of sub-negotiation
inline constexpr std::uint8_t NOP = 241;   // no operation
inline constexpr std::uint8_t DM = 242;    // data mark
inline constexpr std::uint8_t BRK = 243;   // break
inline constexpr std::uint8_t IP = 244;    // interrupt process
inline constexpr std::uint8_t AO = 245;    // abort output
inline constexpr std::uint8_t AYT = 246;   // are you there
inline constexpr std::uint8_t EC = 247;    // erase character
inline constexpr std::uint8_t EL = 248;    // erase line
inline constexpr std::uint8_t GA = 249;    // go ahead
inline constexpr std::uint8_t SB = 250;    // start of sub-negotiation
inline constexpr std::uint8_t WILL = 251;  // sender wants to / will enable an option on its side
inline constexpr std::uint8_t WONT = 252;  // sender refuses / disables an option on its side
inline constexpr std::uint8_t DO = 253;    // sender asks the peer to enable an option
inline constexpr std::uint8_t DONT = 254;  // sender asks the peer to disable an option
inline constexpr std::uint8_t IAC = 255;   // interpret as command; doubled it is data 0xFF
}  // namespace cmd

// Option numbers.
namespace opt {
inline constexpr std::uint8_t BINARY = 0;          // RFC 856
inline constexpr std::uint8_t ECHO = 1;            // RFC 857
inline constexpr std::uint8_t SGA = 3;             // suppress go-ahead, RFC 858
inline constexpr std::uint8_t TERMINAL_TYPE = 24;  // RFC 1091
inline constexpr std::uint8_t NAWS = 31;           // window size, RFC 1073
inline constexpr std::uint8_t LINEMODE = 34;       // RFC 1184 (refused)
}  // namespace opt

// Sub-negotiation verbs of TERMINAL-TYPE.
namespace ttype {
inline constexpr std::uint8_t IS = 0;
inline constexpr std::uint8_t SEND = 1;
}  // namespace ttype

}  // namespace board::telnet

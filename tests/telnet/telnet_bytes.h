// Byte strings for the telnet tests.
#pragma once

#include "telnet/codes.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace board::telnet::test {

// Bytes from numbers: bytes({cmd::IAC, cmd::DO, opt::ECHO}).
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
    return s;
}

inline std::string iac(int verb, int option) {
    return bytes({cmd::IAC, verb, option});
}

// IAC SB <option> <payload> IAC SE, the payload given already IAC-doubled.
inline std::string sub(int option, const std::string& payload) {
    return bytes({cmd::IAC, cmd::SB, option}) + payload + bytes({cmd::IAC, cmd::SE});
}

}  // namespace board::telnet::test

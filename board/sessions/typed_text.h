// A line as the caller typed it, without the spaces around it.
#pragma once

#include <string>

namespace board::sessions {

inline std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace board::sessions

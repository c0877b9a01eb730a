// The board's version, from the project's version in CMake.
#pragma once

#include <string_view>

namespace board {

inline constexpr std::string_view VERSION = LUMBOLA_VERSION;

}  // namespace board

// The board's version, from the first line of debian/changelog (CMake
// writes lumbola_version.h).
#pragma once

#include "lumbola_version.h"

#include <string_view>

namespace board {

inline constexpr std::string_view VERSION = LUMBOLA_VERSION;

}  // namespace board

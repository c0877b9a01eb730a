// The known name nearest to a mistyped one, for "did you mean" hints.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace board::config {

// The name of `known` fewest single-letter edits away from `typed`, or empty
// when none is near enough to be a likely slip.
std::string nearest_name(std::string_view typed, std::span<const std::string_view> known);

}  // namespace board::config

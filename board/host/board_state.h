// Small values the board keeps across restarts, in its own database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace board {

std::optional<int64_t> read_state(const std::string& name);
void write_state(const std::string& name, int64_t value);  // inside the call
// Counts one more logon since installation and returns the count.
int32_t count_system_logon();

}  // namespace board

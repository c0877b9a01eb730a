// The warning a caller gets a minute before the idle time-out: when it falls
// due, and how it is shown. Each front end keeps its caller's last key and
// whether the warning went out since.
#pragma once

#include <cstdint>
#include <optional>

namespace board {
class Board;
}

namespace board::sessions {

inline constexpr int64_t IDLE_WARNING_MS = 60'000;

// When the warning is due for a caller who last typed at `last_input_ms`, on
// real time; nullopt when the limit leaves no minute for it.
std::optional<int64_t> idle_warning_due(int64_t last_input_ms, int64_t idle_limit_ms);
// In a form on its status line; at a prompt on a line of its own, the prompt
// drawn again after it.
void warn_idle(Board& board, int channel);

}  // namespace board::sessions

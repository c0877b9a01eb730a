#include "sessions/idle_warning.h"

#include "host/board.h"

#include <string>

namespace board::sessions {

std::optional<int64_t> idle_warning_due(int64_t last_input_ms, int64_t idle_limit_ms) {
    if (idle_limit_ms <= IDLE_WARNING_MS) return std::nullopt;
    // Like the time-out itself: once the time is past, not at it.
    return last_input_ms + idle_limit_ms - IDLE_WARNING_MS + 1;
}

void warn_idle(Board& board, int channel) {
    const std::string warning = "You will be logged off in one minute unless you press a key.";
    if (board.in_form(channel))
        board.form_notice(channel, warning);
    else
        board.hold_text(channel, channels::Text::elsewhere, "\x07" + warning + "\r\n");
}

}  // namespace board::sessions

/*
 * Answers for a call where its caller is, and whether the shared throttle refuses its logons.
 */
#include "sessions/call.h"

#include "sessions/session.h"

namespace board::sessions {

CallPlace Call::place() const {
    return CallPlace{channel, io.address(), io.front_end()};
}

bool Call::locked_out(int64_t now_ms) const {
    return guards.logons.locked({user_id, io.address()}, now_ms);
}

}  // namespace board::sessions

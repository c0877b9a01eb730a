#include "caller.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace loadgen {

void Caller::connect(int port) {
    // Loopback connects at once; the socket turns non-blocking after.
    line_.set_source(source_);
    if (!line_.connect(port))
        throw std::runtime_error(user_id_ + ": connect: " + std::strerror(errno));
    line_.set_nonblocking();
}

bool Caller::receive() {
    return line_.receive_available();
}

void Caller::send_line(std::string_view text) {
    sent_at = Clock::now();
    // A line is far smaller than the socket's buffer: it goes at once. What
    // arrives meanwhile is left for the event loop to see.
    if (!line_.send(std::string(text) + "\r\n", false))
        throw std::runtime_error(user_id_ + ": send failed: " + std::strerror(errno));
}

}  // namespace loadgen

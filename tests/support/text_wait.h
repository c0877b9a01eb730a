// The text a line received and not yet matched, and the wait until a text
// shows in it: every client of the tests and of the load benchmarks reads its
// own way (a socket, a pty, a WebSocket, libssh) and matches the same way.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace testing_support {

class TextWait {
  public:
    void add(std::string_view text) { text_ += text; }
    void clear() { text_.clear(); }
    const std::string& pending() const { return text_; }

    // Drops the text through `marker` when it is there.
    bool take_through(std::string_view marker) {
        const std::size_t at = text_.find(marker);
        if (at == std::string::npos) return false;
        text_.erase(0, at + marker.size());
        return true;
    }

    // Until `token` shows, calls `read_some(left)`, which adds what arrives
    // within `left` and returns false once the line ended; the text through
    // the token is consumed. False on time-out or the end of the line.
    template <class ReadSome>
    bool wait_for(std::string_view token, std::chrono::milliseconds timeout, ReadSome&& read_some) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (take_through(token)) return true;
            const auto now = Clock::now();
            if (now >= deadline) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            // Whatever arrived before the end still counts.
            if (!read_some(left)) return take_through(token);
        }
    }

  private:
    std::string text_;
};

}  // namespace testing_support

// What the server holds for an occupied line, whichever front end the
// caller came in by (telnet, SSH or the web).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace board::lines {

class Line {
  public:
    virtual ~Line() = default;
    virtual void start() = 0;
    // Board output for this caller, committed.
    virtual void deliver(std::string_view text) = 0;
    // Board text for the caller, held with the line's output.
    virtual void send(const std::string& text) = 0;
    // Ends the connection at once (board shutdown).
    virtual void close() = 0;
    // Does what has fallen due on the board's clock; harmless when nothing is.
    virtual void tick() = 0;
    virtual std::optional<int64_t> next_due_ms() const = 0;
    // Where the caller is: the peer's address, or the one a trusted proxy named.
    virtual const std::string& address() const = 0;
    // The front end the caller came in by, as `who` names it ("telnet").
    virtual const char* front_end() const = 0;
};

// How a front end takes a free line of the server and gives it back.
struct LineSlots {
    // Where a new connection waits for its logon (a channel of the hall, or a
    // line when the board has no hall); -1 when there is no room.
    std::function<int()> free_line;
    std::function<void(int, std::shared_ptr<Line>)> occupy;
    std::function<void(int)> release;
    std::function<int()> in_use;  // lines held by callers, by any front end
    // The connection waiting on a channel takes a line as its caller logs on:
    // the line's channel, or -1 when every line is taken.
    std::function<int(int channel)> seat;
};

}  // namespace board::lines

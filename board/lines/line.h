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
};

// How a front end takes a free line of the server and gives it back.
struct LineSlots {
    std::function<int()> free_line;  // -1 when every line is taken
    std::function<void(int, std::shared_ptr<Line>)> occupy;
    std::function<void(int)> release;
    std::function<int()> in_use;  // lines held, by any front end
};

}  // namespace board::lines

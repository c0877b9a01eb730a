// One caller's line for the load, of one of three kinds: telnet over a plain
// socket (the board's offers left unanswered), SSH through libssh's client
// with a pty, or the web front end's WebSocket as the terminal page uses it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace line_load {

enum class Kind { telnet, ssh, web };

const char* kind_name(Kind kind);

class Line {
  public:
    virtual ~Line() = default;
    virtual bool send(std::string_view keys) = 0;
    // Reads until `token` has come and consumes the text up to it; false on
    // time-out or a closed line.
    virtual bool expect(std::string_view token, std::chrono::milliseconds timeout) = 0;
    // The last of what came, for messages.
    virtual std::string excerpt() const = 0;
};

// Connects on `port` from the loopback address `source` (empty: 127.0.0.1;
// the board lets a few handshakes in at a time from one address) and logs on
// to the main menu; null when that failed.
std::unique_ptr<Line> log_on(Kind kind, int port, const std::string& user,
                             const std::string& password, const std::string& source);

}  // namespace line_load

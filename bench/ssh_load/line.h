// One caller's line for the load: telnet over a plain socket (the board's
// offers left unanswered), or SSH through libssh's client with a pty.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace ssh_load {

class Line {
  public:
    virtual ~Line() = default;
    virtual bool send(std::string_view bytes) = 0;
    // Reads until `token` has come; false on time-out or a closed line.
    bool expect(std::string_view token, std::chrono::milliseconds timeout);
    const std::string& unread() const { return text_; }

  protected:
    // Appends what arrives within `wait` to text_; false when the line ended.
    virtual bool read_some(std::chrono::milliseconds wait) = 0;
    std::string text_;
};

// Connects and logs on to the main menu; null when that failed. An SSH
// caller calls from the loopback address `source` (the board lets a few
// handshakes in at a time from one address); empty: 127.0.0.1.
std::unique_ptr<Line> telnet_logon(int port, const std::string& user, const std::string& password,
                                   const std::string& source);
std::unique_ptr<Line> ssh_logon(int port, const std::string& user, const std::string& password,
                                const std::string& source);

}  // namespace ssh_load

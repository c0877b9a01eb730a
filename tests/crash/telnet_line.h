// A caller's line to the board: a plain TCP socket that leaves the board's
// telnet commands out of what it reads and answers none of them.
#pragma once

#include <string>
#include <string_view>

namespace crash {

class TelnetLine {
  public:
    explicit TelnetLine(int timeout_ms) : timeout_ms_(timeout_ms) {}
    ~TelnetLine();
    TelnetLine(const TelnetLine&) = delete;
    TelnetLine& operator=(const TelnetLine&) = delete;

    bool connect(int port);
    bool send_line(std::string_view text);  // the text and CR LF
    // Reads until `token` shows in the text; that text, token included, is
    // consumed. False when the line ends, fails or stays silent too long.
    bool read_until(std::string_view token);
    // Reads until the board hangs up; false on a timeout.
    bool read_to_end();
    void close();
    // Text read and not consumed yet, for diagnostics.
    const std::string& pending() const { return text_; }
    // Everything read so far, telnet commands left out.
    const std::string& transcript() const { return transcript_; }

  private:
    // One read; false when the line ended, failed or timed out.
    bool receive(int wait_ms);
    void add(const char* data, std::size_t n);
    void keep(char c);

    enum class State { Data, Command, Option, Sub, SubCommand };
    int fd_ = -1;
    int timeout_ms_;
    State state_ = State::Data;
    std::string text_;
    std::string transcript_;
};

}  // namespace crash

// One telnet caller of the load generator: the tests' telnet client on a
// non-blocking socket, and where its dialogue stands.
#pragma once

#include "telnet_client.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace loadgen {

using Clock = std::chrono::steady_clock;

class Caller {
  public:
    enum class Step : std::uint8_t {
        idle,       // not connected yet
        user_id,    // waiting for "User-ID: "
        password,   // waiting for "Password: "
        main_menu,  // waiting for "Select: "
        entering,   // waiting for Lumbola's "Command: "
        ready,      // at Lumbola's command prompt
        request,    // a measured request is out
        follow_up,  // after a purchase: the status again
    };

    // Connects from `source`, a loopback address of its own: the board bounds
    // the callers logging on from one address.
    Caller(std::string user_id, std::string source)
        : user_id_(std::move(user_id)), source_(std::move(source)) {}
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // Connects to 127.0.0.1:port; the socket is non-blocking afterwards.
    void connect(int port);
    int fd() const { return line_.fd(); }
    const std::string& user_id() const { return user_id_; }

    // Reads everything the socket holds; false when the board hung up.
    bool receive();
    // Sends text and CR LF, timing the request from now.
    void send_line(std::string_view text);
    // True when the text received holds `marker`; the text up to its end is
    // dropped then, so a reply is matched once.
    bool take_through(std::string_view marker) { return line_.take_through(marker); }
    bool holds(std::string_view marker) const {
        return line_.pending().find(marker) != std::string::npos;
    }
    const std::string& text() const { return line_.pending(); }

    Step step = Step::idle;
    Clock::time_point sent_at;
    Clock::time_point due;  // when a caller that is ready sends its next request

  private:
    std::string user_id_;
    std::string source_;
    // Only the text not matched yet is kept: a run sees a great deal of it.
    testing_support::TelnetClient line_{std::chrono::milliseconds(0), false};
};

}  // namespace loadgen

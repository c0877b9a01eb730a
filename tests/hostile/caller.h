// A caller of the hostile tests: connected at once, sending bytes as they are
// and keeping everything it receives for the checks.
#pragma once

#include "telnet_client.h"

#include <string>

namespace hostile {

using namespace std::chrono_literals;

class Caller : public testing_support::TelnetClient {
  public:
    // Connects to 127.0.0.1:port; `receive_buffer` > 0 sets SO_RCVBUF first.
    explicit Caller(int port, int receive_buffer = 0) { connect(port, receive_buffer); }
    // Connects to 127.0.0.1:port from the loopback address `source`.
    Caller(int port, const std::string& source) {
        set_source(source);
        connect(port);
    }
};

// The loopback address of stranger number `i` (127.1.X.Y): each its own,
// so that the board's bound on connections from one address leaves them be.
inline std::string stranger(int i) {
    return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// Logs on as `user`, sees the main menu, logs off and is disconnected. Empty
// when all went well, else what went wrong with the transcript.
// `source`: the loopback address the caller comes from.
std::string normal_visit(int port, const std::string& user, const std::string& password,
                         const std::string& source = "127.0.0.1");

}  // namespace hostile

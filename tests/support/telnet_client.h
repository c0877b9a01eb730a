// A caller's line to the board on 127.0.0.1. What arrives is taken apart by
// the board's own telnet code, so that the text is what a terminal shows;
// the client answers none of the board's offers, which leaves the board at
// its defaults. What it sends goes out as it is.
#pragma once

#include "telnet/protocol.h"
#include "text_wait.h"

#include <chrono>
#include <string>
#include <string_view>

namespace testing_support {

using namespace std::chrono_literals;

class TelnetClient {
  public:
    // `timeout` is the wait of expect() and closed_by_board() when they are
    // given none. `record` keeps everything received, for the checks; a long
    // run that only matches replies turns it off.
    explicit TelnetClient(std::chrono::milliseconds timeout = 10s, bool record = true)
        : timeout_(timeout), record_(record) {}
    ~TelnetClient();
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    // Connects afresh, forgetting the last connection; `receive_buffer` > 0
    // sets SO_RCVBUF first.
    bool connect(int port, int receive_buffer = 0);
    // Connections made afterwards come from this loopback address (e.g.
    // "127.0.0.2"), as a caller from another place would.
    void set_source(const std::string& address) { source_ = address; }
    bool connected() const { return fd_ >= 0 && connected_; }
    int fd() const { return fd_; }
    // No Nagle delay and a socket that never blocks, for an event loop.
    void set_nonblocking();

    // Sends everything, reading what arrives meanwhile unless `read_meanwhile`
    // is false. False when the board closed the connection first.
    bool send(std::string_view bytes, bool read_meanwhile = true);
    bool send_line(std::string_view text) { return send(std::string(text) + "\r\n"); }
    // Reads until `token` shows in the text; that text, token included, is
    // consumed. False on time-out or end of the connection.
    bool expect(std::string_view token) { return expect(token, timeout_); }
    bool expect(std::string_view token, std::chrono::milliseconds timeout);
    // Drops the text through `marker` when it is there, without reading.
    bool take_through(std::string_view marker) { return text_.take_through(marker); }
    // Reads all the socket holds now; false when the board hung up.
    bool receive_available();
    // Reads until the board closes the connection; false on time-out.
    bool closed_by_board() { return closed_by_board(timeout_); }
    bool closed_by_board(std::chrono::milliseconds timeout);

    void shut_down_sending();  // no more data from us
    void reset();              // an abortive close (RST)
    void close();

    const std::string& pending() const { return text_.pending(); }  // text not consumed yet
    const std::string& transcript() const { return transcript_; }   // all text so far
    const std::string& received() const { return received_; }       // all bytes, telnet included
    // The tail of received() with control bytes shown as \xNN, for messages.
    std::string excerpt() const;

  private:
    // Reads what is there within `wait`; false at the end of the connection.
    bool read_some(std::chrono::milliseconds wait);
    void add(std::string_view bytes);

    std::chrono::milliseconds timeout_;
    bool record_;
    int fd_ = -1;
    bool connected_ = false;
    bool eof_ = false;
    std::string source_;
    board::telnet::Protocol telnet_;
    TextWait text_;
    std::string transcript_;
    std::string received_;
};

}  // namespace testing_support

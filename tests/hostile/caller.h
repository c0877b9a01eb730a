// A raw TCP caller of the board: it sends bytes as they are (no telnet
// negotiation of its own) and keeps everything it receives for the checks.
#pragma once

#include <chrono>
#include <string>

namespace hostile {

using namespace std::chrono_literals;

class Caller {
  public:
    // Connects to 127.0.0.1:port; `receive_buffer` > 0 sets SO_RCVBUF first.
    explicit Caller(int port, int receive_buffer = 0);
    ~Caller();
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    bool connected() const { return fd_ >= 0 && connected_; }
    // Sends everything, reading what arrives meanwhile unless `read_meanwhile`
    // is false. False when the board closed the connection first.
    bool send(const std::string& bytes, bool read_meanwhile = true);
    // Reads until `text` arrives after the last match; false on time-out or
    // end of the connection.
    bool expect(const std::string& text, std::chrono::milliseconds timeout = 10s);
    // Reads until the board closes the connection.
    bool closed_by_board(std::chrono::milliseconds timeout = 10s);
    // Half-closes (no more data from us) or resets the connection.
    void shut_down_sending();
    void reset();
    void close();
    // Everything received so far, and a readable excerpt of it for messages.
    const std::string& received() const { return received_; }
    std::string transcript() const;
    int fd() const { return fd_; }

  private:
    // Reads what is there within `timeout`; false at the end of the connection.
    bool read_some(std::chrono::milliseconds timeout);

    int fd_ = -1;
    bool connected_ = false;
    bool eof_ = false;
    std::string received_;
    std::size_t matched_ = 0;  // expect() looks after this offset
};

// Logs on as `user`, sees the main menu, logs off and is disconnected. Empty
// when all went well, else what went wrong with the transcript.
std::string normal_visit(int port, const std::string& user, const std::string& password);

}  // namespace hostile

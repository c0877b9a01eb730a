/*
 * Talks to a board on the loopback address and passes received bytes through a small state machine
 * that drops telnet commands. What remains goes to two strings: text_, which read_until()
 * consumes, and transcript_, which only close() empties. The parser state is a member, so a
 * command split between two reads is still removed whole. connect() has to succeed before lines
 * can be sent or read.
 */
#include "telnet_line.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace crash {

namespace {
constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;
}

TelnetLine::~TelnetLine() {
    close();
}

bool TelnetLine::connect(int port) {
    // A reused object starts afresh: the old socket, its unread text and a half-read telnet
    // command are gone before the new line opens.
    close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    return true;
}

// Drops the transcript along with the socket, so take pending() and transcript() before calling
// it. Calling it twice does no harm, because fd_ is -1 after the first time.
void TelnetLine::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::Data;
    text_.clear();
    transcript_.clear();
}

bool TelnetLine::send_line(std::string_view text) {
    if (fd_ < 0) return false;
    std::string line(text);
    line += "\r\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // send() may take only part of the line, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void TelnetLine::keep(char c) {
    text_ += c;
    transcript_ += c;
}

void TelnetLine::add(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        switch (state_) {
        case State::Data:
            if (c == IAC)
                state_ = State::Command;
            else
                keep(static_cast<char>(c));
            break;
        case State::Command:
            if (c == IAC) {
                keep(static_cast<char>(c));  // a doubled IAC is a data byte
                state_ = State::Data;
            } else if (c == SB) {
                state_ = State::Sub;
            } else if (c >= WILL && c <= DONT) {
                // WILL to DONT (251 to 254) carry one option byte, which the Option state
                // swallows: 255 251 1 adds nothing to the text.
                state_ = State::Option;
            } else {
                state_ = State::Data;
            }
            break;
        case State::Option:
            state_ = State::Data;
            break;
        case State::Sub:
            if (c == IAC) state_ = State::SubCommand;
            break;
        case State::SubCommand:
            // Only IAC SE ends a subnegotiation; a doubled IAC inside it leads back to Sub.
            state_ = c == SE ? State::Data : State::Sub;
            break;
        }
    }
}

bool TelnetLine::receive(int wait_ms) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    add(buffer, static_cast<std::size_t>(n));
    return true;
}

bool TelnetLine::read_until(std::string_view token) {
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole call, so a board that keeps sending other text cannot prolong
    // the wait.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms_);
    for (;;) {
        const std::size_t at = text_.find(token);
        if (at != std::string::npos) {
            // Text before the token goes too, while text after it stays for the next call: "abc:
            // def" read up to ": " leaves "def".
            text_.erase(0, at + token.size());
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || !receive(static_cast<int>(left))) return false;
    }
}

bool TelnetLine::read_to_end() {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms_);
    while (fd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // receive() returns false for a timeout and for a hang-up alike, so this loop polls and
        // reads by itself to tell them apart. A failed read counts as the end of the line.
        if (n <= 0) return true;
        add(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace crash

#include "caller.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostile {

using Clock = std::chrono::steady_clock;

namespace {
int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
}  // namespace

Caller::Caller(int port, int receive_buffer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (receive_buffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

Caller::~Caller() {
    close();
}

void Caller::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Caller::read_some(std::chrono::milliseconds timeout) {
    if (eof_ || fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        received_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    eof_ = true;  // closed or reset
    return false;
}

bool Caller::send(const std::string& bytes, bool read_meanwhile) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd_, static_cast<short>(POLLOUT | (read_meanwhile ? POLLIN : 0)), 0};
        if (poll(&p, 1, 30000) <= 0) return false;  // the board stopped reading
        if (p.revents & POLLIN) read_some(0ms);
        if (p.revents & (POLLERR | POLLHUP)) return false;
        if (!(p.revents & POLLOUT)) continue;
        const ssize_t n =
            ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool Caller::expect(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t at = received_.find(text, matched_);
        if (at != std::string::npos) {
            matched_ = at + text.size();
            return true;
        }
        if (Clock::now() >= deadline) return false;
        if (!read_some(std::chrono::milliseconds(remaining_ms(deadline)))) {
            // Whatever arrived before the end still counts.
            const std::size_t last = received_.find(text, matched_);
            if (last == std::string::npos) return false;
            matched_ = last + text.size();
            return true;
        }
    }
}

bool Caller::closed_by_board(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (!read_some(std::chrono::milliseconds(remaining_ms(deadline)))) return true;
    } while (Clock::now() < deadline);
    return false;
}

void Caller::shut_down_sending() {
    shutdown(fd_, SHUT_WR);
}

void Caller::reset() {
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
}

std::string Caller::transcript() const {
    // The tail, with control bytes shown as \xNN.
    const std::size_t keep = 2000;
    const std::string tail =
        received_.size() > keep ? received_.substr(received_.size() - keep) : received_;
    std::string out = received_.size() > keep ? "..." : "";
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : tail) {
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
            out += static_cast<char>(c);
        } else if (c != '\r') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string normal_visit(int port, const std::string& user, const std::string& password) {
    Caller c(port);
    auto step = [&](const std::string& send, const std::string& want) -> std::string {
        if (!send.empty() && !c.send(send)) return "the board hung up before \"" + send + "\"";
        if (!c.expect(want)) return "no \"" + want + "\"";
        return {};
    };
    std::string why = c.connected() ? "" : "cannot connect";
    for (const auto& [send, want] : {std::pair<std::string, std::string>{"", "User-ID: "},
                                     {user + "\r\n", "Password: "},
                                     {password + "\r\n", "Select: "},
                                     {"X\r\n", "Goodbye!"}})
        if (why.empty()) why = step(send, want);
    if (why.empty() && !c.closed_by_board()) why = "still connected after the logoff";
    return why.empty() ? why : why + " in a normal visit; it saw:\n" + c.transcript();
}

}  // namespace hostile

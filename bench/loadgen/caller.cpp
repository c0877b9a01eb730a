#include "caller.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace loadgen {

Caller::~Caller() {
    if (fd_ >= 0) close(fd_);
}

void Caller::connect(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Loopback connects at once; the socket turns non-blocking after.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

bool Caller::receive() {
    char buffer[16384];
    for (;;) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            telnet_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), text_);
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void Caller::send_line(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    sent_at = Clock::now();
    // A line is far smaller than the socket's buffer: it goes at once or not at all.
    const ssize_t n = send(fd_, line.data(), line.size(), MSG_NOSIGNAL);
    if (n != static_cast<ssize_t>(line.size()))
        throw std::runtime_error(user_id_ + ": send failed: " + std::strerror(errno));
}

bool Caller::take_through(std::string_view marker) {
    const auto at = text_.find(marker);
    if (at == std::string::npos) return false;
    text_.erase(0, at + marker.size());
    return true;
}

}  // namespace loadgen

/*
 * Drives one TCP connection to a board on the loopback address, using poll() and non-waiting reads
 * so that a silent peer cannot hang a test. A connect() comes first and resets what the last
 * connection left behind. Received bytes then pass through add(), which decodes telnet, feeds the
 * text that expect() matches and, when recording, keeps both the text and the raw bytes. Once eof_
 * is set by an end or a reset, reads report the end until the next connect().
 */
#include "telnet_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

using Clock = std::chrono::steady_clock;

namespace {
// Clamped at zero because poll() takes a negative timeout as "wait without limit", which would
// turn a passed deadline into a hang.
std::chrono::milliseconds remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0ms : left;
}
}  // namespace

TelnetClient::~TelnetClient() {
    close();
}

bool TelnetClient::connect(int port, int receive_buffer) {
    close();
    // The decoder keeps state between calls, so a fresh one stops a half-received command of the
    // old connection from swallowing the new one's first bytes.
    telnet_ = board::telnet::Protocol{};
    text_.clear();
    transcript_.clear();
    received_.clear();
    eof_ = false;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // Set before connecting, since TCP settles window scaling during the handshake.
    if (receive_buffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (!source_.empty()) {
        // The port stays 0, so the system picks a free one.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, source_.c_str(), &from.sin_addr) != 1 ||
            bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the descriptor stays open with connected_ false; the next connect(), close() or
    // the destructor releases it.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    return connected_;
}

void TelnetClient::set_nonblocking() {
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void TelnetClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
}

void TelnetClient::add(std::string_view bytes) {
    const std::string text = telnet_.receive(bytes);
    telnet_.take_output();  // the replies are never sent
    text_.add(text);
    if (!record_) return;
    transcript_ += text;
    received_ += bytes;
}

bool TelnetClient::read_some(std::chrono::milliseconds wait) {
    if (eof_ || fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // True means "not ended", not "something was read": a time-out or an interrupted poll() also
    // lands here, and the caller's own deadline decides when to stop.
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        add(std::string_view(buf, static_cast<std::size_t>(n)));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    eof_ = true;  // closed or reset
    return false;
}

// Loops until the socket has nothing more, which is the one case that returns true; an end found
// after some data still returns false, with that data already added.
bool TelnetClient::receive_available() {
    char buf[16384];
    for (;;) {
        if (eof_ || fd_ < 0) return false;
        const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            add(std::string_view(buf, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        eof_ = true;
        return false;
    }
}

// Reading while writing prevents a standstill in which both sides have full buffers and each waits
// for the other to read. The 30 seconds apply to each wait, not to the whole call.
bool TelnetClient::send(std::string_view bytes, bool read_meanwhile) {
    if (fd_ < 0) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd_, static_cast<short>(POLLOUT | (read_meanwhile ? POLLIN : 0)), 0};
        if (poll(&p, 1, 30000) <= 0) return false;  // the board stopped reading
        if (p.revents & POLLIN) read_some(0ms);
        if (p.revents & (POLLERR | POLLHUP)) return false;
        if (!(p.revents & POLLOUT)) continue;
        // MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of a
        // SIGPIPE that would end the test process.
        const ssize_t n =
            ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return false;
        // A send may take only part: if 4 of 10 bytes go out, the next round starts at offset 4
        // with 6 left.
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool TelnetClient::expect(std::string_view token, std::chrono::milliseconds timeout) {
    return text_.wait_for(token, timeout,
                          [this](std::chrono::milliseconds left) { return read_some(left); });
}

// Reads at least once, even with a zero timeout; text that arrives meanwhile stays available to
// expect().
bool TelnetClient::closed_by_board(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (!read_some(remaining(deadline))) return true;
    } while (Clock::now() < deadline);
    return false;
}

void TelnetClient::shut_down_sending() {
    shutdown(fd_, SHUT_WR);
}

void TelnetClient::reset() {
    // Lingering switched on with zero seconds makes the close drop unsent data and send RST
    // instead of FIN.
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
}

std::string TelnetClient::excerpt() const {
    const std::size_t keep = 2000;
    const std::string_view all = received_;
    const std::string_view tail = all.size() > keep ? all.substr(all.size() - keep) : all;
    std::string out = all.size() > keep ? "..." : "";
    static const char* hex = "0123456789abcdef";
    for (const char ch : tail) {
        // Where char is signed, a byte such as 0xff would be negative and index outside the hex
        // digits; as unsigned it gives "\xff".
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
            out += ch;
        } else if (c != '\r') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace testing_support

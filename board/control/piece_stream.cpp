/*
 * Formats the lines of an answer and sends a pieced one from a thread. The constructor starts run,
 * which reads a piece and hands it to write_all in turn. The destructor stops it in two ways at
 * once: stopping_ is looked at between steps, and stop_fd_ breaks the wait for a slow reader.
 */
#include "control/piece_stream.h"

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace board::control {

std::string out_line(const std::string& text) {
    return text.empty() ? std::string() : "out " + to_hex(text) + "\n";
}

// The "err" line is written for an empty text too, unlike "out", so the end is the same two lines
// each time.
std::string end_lines(const CommandResult& result) {
    return "err " + to_hex(result.err) + "\nexit " + std::to_string(result.status) + "\n";
}

PieceStream::PieceStream(int fd, std::string head, CommandResult result, std::function<void()> done)
    : fd_(fd), stop_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), result_(std::move(result)),
      done_(std::move(done)) {
    if (stop_fd_ < 0) throw std::runtime_error("control socket: no eventfd for a stream");
    thread_ = std::thread([this, head = std::move(head)]() mutable { run(std::move(head)); });
}

PieceStream::~PieceStream() {
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = write(stop_fd_, &one, sizeof one);
    thread_.join();
    close(stop_fd_);
}

void PieceStream::run(std::string head) {
    bool open = write_all(head);
    std::string piece;
    while (open && result_.more && !stopping_) {
        piece.clear();
        Result<bool> more = result_.more->next(piece);
        std::string lines = out_line(piece);
        if (!more) {
            // A failed read still ends the answer in order, with status 1 and the reason added to
            // what err held.
            result_.status = 1;
            result_.err += more.error() + "\n";
        }
        if (!more || !*more) {
            result_.more.reset();  // the snapshot is let go at once
            lines += end_lines(result_);
        }
        open = write_all(lines);
    }
    // Still set after a stop or a lost reader; it is let go before done_ tells the owner.
    result_.more.reset();
    done_();
}

bool PieceStream::write_all(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (stopping_) return false;
        // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE, which by default
        // ends the process.
        const ssize_t n =
            send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // When 60 of 100 bytes are taken, the next send starts at 60 and offers 40.
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;  // gone
        // The reader is behind: wait until it takes more, or the stop.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
        // stop_fd_ is never read, so a stop that comes just after the check of stopping_ still
        // ends this wait. An interrupted poll leaves revents at zero, and send is tried again.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if ((fds[1].revents & POLLIN) != 0) return false;
    }
    return true;
}

}  // namespace board::control

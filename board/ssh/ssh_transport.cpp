#include "ssh/ssh_transport.h"

#include "ssh/ssh_line.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace board::ssh {

namespace {
constexpr std::size_t WRITE_PIECE = 16 * 1024;
constexpr int PUMPS_PER_TURN = 16;  // then other callers get their turn
constexpr std::chrono::milliseconds GOODBYE_WAIT{2000};
// How long an echo made here waits for the board's answer to go with it.
constexpr std::chrono::milliseconds ECHO_WAIT{2};
// Typing the channel may hold for the line: more than libssh's window ever
// lets in (its first room and one enlargement), so only a client that sends
// past its window comes to it.
constexpr std::size_t HELD_TYPING_LIMIT = 4u << 20;

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
}  // namespace

SshTransport::SshTransport(boost::asio::io_context& io, Session session,
                           lines::ToBoard<SshLine> line)
    : line_(std::move(line)), watched_(io), goodbye_wait_(io), echo_wait_(io),
      session_(std::move(session)), ssh_(session_.get()) {
    callbacks_.userdata = this;
    callbacks_.channel_data_function = &SshTransport::on_data;
    ssh_callbacks_init(&callbacks_);
}

SshTransport::~SshTransport() {
    release();
}

void SshTransport::start() {
    if (gone_) return;
    // A copy of the session's socket, for Asio to say when it is ready.
    const int fd = ::dup(ssh_get_fd(ssh_));
    boost::system::error_code ec;
    if (fd >= 0) watched_.assign(fd, ec);
    if (fd < 0 || ec) {
        if (fd >= 0 && !watched_.is_open()) ::close(fd);
        return hung_up();
    }
    ssh_set_auth_methods(ssh_, AUTH_METHODS);
    pump();
}

void SshTransport::tell_typed() {
    if (typed_.empty()) return;
    // The echo goes behind everything the line handed over before it; none
    // is made here while what is out waits for a client that does not read.
    lines::TransportEcho::Made echo =
        echo_.echo(typed_, out_.size() - out_at_ + echo_held_.size() < WRITE_PIECE);
    if (!echo.text.empty()) {
        if (echo_held_.empty()) {
            echo_wait_.expires_after(ECHO_WAIT);
            echo_wait_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
                if (!ec) self->release_echo();
            });
        }
        echo_held_ += echo.text;
    }
    line_([typed = std::exchange(typed_, {}), echoed = echo.mark](SshLine& line) {
        line.came(typed, echoed);
    });
}

void SshTransport::pump() {
    for (int turn = 0; turn < PUMPS_PER_TURN && !gone_; ++turn) {
        while (!gone_) {
            ssh_message m = ssh_message_get(ssh_);
            if (!m) break;
            if (!handle(m)) ssh_message_free(m);
        }
        if (gone_) return;
        if ((ssh_get_status(ssh_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) return hung_up();
        if (ssh_channel_ &&
            (ssh_channel_is_eof(ssh_channel_) || ssh_channel_is_closed(ssh_channel_)))
            return hung_up();
        flush();
        if (gone_) return;
        tell_typed();
        // libssh reads a piece at a time: what is left is read before waiting.
        if (!readable(ssh_get_fd(ssh_))) return watch();
    }
    if (!gone_)
        boost::asio::post(watched_.get_executor(), [self = shared_from_this()] { self->pump(); });
}

void SshTransport::watch() {
    if (gone_) return;
    if (!reading_) {
        reading_ = true;
        watched_.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                            [self = shared_from_this()](boost::system::error_code ec) {
                                self->reading_ = false;
                                if (self->gone_) return;
                                if (ec) return self->hung_up();
                                self->pump();
                            });
    }
    if (!writing_ && !flushed()) {
        writing_ = true;
        watched_.async_wait(boost::asio::posix::stream_descriptor::wait_write,
                            [self = shared_from_this()](boost::system::error_code ec) {
                                self->writing_ = false;
                                if (self->gone_) return;
                                if (ec) return self->hung_up();
                                ssh_blocking_flush(self->ssh_, 0);
                                self->pump();
                            });
    }
}

bool SshTransport::handle(ssh_message m) {
    const int type = ssh_message_type(m);
    if (type == SSH_REQUEST_AUTH) return authenticate(m);
    if (type == SSH_REQUEST_SERVICE) {
        const char* service = ssh_message_service_service(m);
        if (service && std::string_view(service) == "ssh-userauth")
            ssh_message_service_reply_success(m);
        else
            ssh_message_reply_default(m);
        return false;
    }
    const bool in = state_ == State::opening || state_ == State::live;
    if (type == SSH_REQUEST_CHANNEL_OPEN && in && !ssh_channel_ &&
        ssh_message_subtype(m) == SSH_CHANNEL_SESSION) {
        ssh_channel_ = ssh_message_channel_request_open_reply_accept(m);
        if (ssh_channel_) {
            ssh_set_channel_callbacks(ssh_channel_, &callbacks_);
            tell([](SshLine& line) { line.channel_opened(); });
        }
        return false;
    }
    if (type == SSH_REQUEST_CHANNEL && in && ssh_channel_ &&
        ssh_message_channel_request_channel(m) == ssh_channel_) {
        channel_request(m);
        return false;
    }
    // Port forwarding, a second channel, agent or X11 forwarding: refused.
    ssh_message_reply_default(m);
    return false;
}

void SshTransport::channel_request(ssh_message m) {
    switch (ssh_message_subtype(m)) {
    case SSH_CHANNEL_REQUEST_PTY: {
        pty_ = true;
        const char* term = ssh_message_channel_request_pty_term(m);
        ssh_message_channel_request_reply_success(m);
        tell([term = std::string(term ? term : ""),
              width = ssh_message_channel_request_pty_width(m),
              height = ssh_message_channel_request_pty_height(m)](SshLine& line) {
            line.pty(term, width, height);
        });
        return;
    }
    case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
        ssh_message_channel_request_reply_success(m);
        tell([width = ssh_message_channel_request_pty_width(m),
              height = ssh_message_channel_request_pty_height(m)](SshLine& line) {
            line.resized(width, height);
        });
        return;
    case SSH_CHANNEL_REQUEST_SHELL:
        if (state_ == State::live) break;
        ssh_message_channel_request_reply_success(m);
        // Without a pty the line says why it cannot serve and closes.
        if (pty_) state_ = State::live;
        tell([pty = pty_](SshLine& line) { line.shell(pty); });
        return;
    default:
        break;  // exec, subsystem, x11, agent, environment: refused
    }
    ssh_message_reply_default(m);
}

int SshTransport::on_data(ssh_session, ssh_channel, void* data, uint32_t len, int, void* self) {
    auto* transport = static_cast<SshTransport*>(self);
    // Before the shell typing is not wanted, nor after the goodbye.
    if (transport->state_ != State::live || transport->gone_ || transport->discarding_)
        return static_cast<int>(len);
    // Not taken from libssh (which then keeps the window as it is) until the
    // line has taken the last, but for a line being typed, a little ahead.
    if (!transport->echo_.may_read()) {
        if (len > HELD_TYPING_LIMIT) transport->hung_up();
        return 0;
    }
    transport->typed_.append(static_cast<const char*>(data), len);
    return static_cast<int>(len);
}

void SshTransport::release_echo() {
    if (gone_ || echo_held_.empty()) return;
    echo_wait_.cancel();
    out_ += std::exchange(echo_held_, {});
    flush();
    watch();
}

void SshTransport::read_on(bool discard, std::optional<lines::ReadMode> mode) {
    discarding_ = discard;
    echo_.board_took(std::move(mode));
    // The board's answer to what it took comes with this, if at all: the
    // echo goes once that is done.
    if (!echo_held_.empty())
        boost::asio::post(watched_.get_executor(),
                          [self = shared_from_this()] { self->release_echo(); });
    // More handed over waits for the board: its own read_on comes.
    if (gone_ || !ssh_channel_ || !echo_.may_read()) return;
    char buffer[16 * 1024];
    while (ssh_channel_poll(ssh_channel_, 0) > 0) {
        const int n = ssh_channel_read_nonblocking(ssh_channel_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (!discarding_) typed_.append(buffer, static_cast<std::size_t>(n));
    }
    pump();
}

void SshTransport::write(std::string text) {
    if (gone_) return;
    echo_.board_wrote();
    // The echo held back goes first; the piece goes also behind a piece being
    // written (the goodbye at the board's stop).
    if (!echo_held_.empty()) {
        echo_wait_.cancel();
        out_ += std::exchange(echo_held_, {});
    }
    out_ += text;
    piece_end_ = out_.size();
    piece_given_ = true;
    flush();
    watch();
}

bool SshTransport::flushed() const {
    return (ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) == 0;
}

void SshTransport::flush() {
    if (gone_) return;
    if (ssh_channel_) {
        while (out_at_ < out_.size() && flushed()) {
            const std::size_t window = ssh_channel_window_size(ssh_channel_);
            const std::size_t n = std::min({out_.size() - out_at_, window, WRITE_PIECE});
            if (n == 0) break;
            const int written =
                ssh_channel_write(ssh_channel_, out_.data() + out_at_, static_cast<uint32_t>(n));
            if (written == SSH_ERROR) return hung_up();
            if (written <= 0) break;
            out_at_ += static_cast<std::size_t>(written);
        }
    }
    const bool piece_out = piece_given_ && out_at_ >= piece_end_;
    if (out_at_ == out_.size()) {
        out_.clear();
        out_at_ = 0;
    }
    if (piece_out) {
        // On its way: the line's next piece may come. Whether libssh
        // still holds bytes the line learns now, and once it does not.
        piece_given_ = false;
        piece_end_ = 0;
        told_busy_ = !flushed() || !out_.empty();
        tell([idle = !told_busy_](SshLine& line) { line.sent(idle); });
        return;
    }
    tell_flushed();
}

void SshTransport::tell_flushed() {
    if (!told_busy_ || !flushed() || !out_.empty()) return;
    told_busy_ = false;
    tell([](SshLine& line) { line.flushed(); });
}

void SshTransport::hung_up() {
    if (gone_) return;
    gone_ = true;
    tell([](SshLine& line) { line.hung_up(); });
}

void SshTransport::close() {
    if (closing_) return;
    closing_ = true;
    gone_ = true;
    say_goodbye();
}

void SshTransport::say_goodbye() {
    // The caller's client ends cleanly (status 0) when the channel closes
    // before the connection: the board closes the channel and lets the client
    // end the connection (waiting GOODBYE_WAIT at most), so that nothing the
    // client still sends meets a closed socket.
    if (released_ || !ssh_channel_ || !ssh_channel_is_open(ssh_channel_) || !ssh_is_connected(ssh_))
        return release();
    ssh_channel_request_send_exit_status(ssh_channel_, 0);
    ssh_channel_send_eof(ssh_channel_);
    ssh_channel_close(ssh_channel_);
    boost::system::error_code ec;
    watched_.cancel(ec);
    goodbye_wait_.expires_after(GOODBYE_WAIT);
    goodbye_wait_.async_wait(
        [self = shared_from_this()](boost::system::error_code) { self->release(); });
    drain();
}

void SshTransport::drain() {
    if (released_) return;
    while (ssh_message m = ssh_message_get(ssh_)) {
        ssh_message_reply_default(m);
        ssh_message_free(m);
    }
    // The client's disconnect follows its channel close: the connection is
    // let go once the client has ended it.
    if ((ssh_get_status(ssh_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 || !ssh_is_connected(ssh_)) {
        goodbye_wait_.cancel();
        return release();
    }
    // What libssh still holds (the last output, the channel's close) goes
    // out as the socket takes it.
    const bool pending = !flushed();
    watched_.async_wait(pending ? boost::asio::posix::stream_descriptor::wait_write
                                : boost::asio::posix::stream_descriptor::wait_read,
                        [self = shared_from_this(), pending](boost::system::error_code ec) {
                            if (ec || self->released_) return;
                            if (pending) ssh_blocking_flush(self->ssh_, 0);
                            self->drain();
                        });
}

void SshTransport::release() {
    if (released_) return;
    released_ = true;
    gone_ = true;
    goodbye_wait_.cancel();
    echo_wait_.cancel();
    if (pending_auth_) ssh_message_free(std::exchange(pending_auth_, nullptr));
    if (ssh_channel_) ssh_channel_free(std::exchange(ssh_channel_, nullptr));
    if (ssh_) ssh_blocking_flush(ssh_, 0);
    session_.reset();
    ssh_ = nullptr;
    boost::system::error_code ec;
    watched_.close(ec);
}

}  // namespace board::ssh

#include "ssh/ssh_line.h"

#include "core/log_line.h"
#include "forms/keys.h"
#include "host/board.h"
#include "lines/front_end.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <limits>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace board::ssh {

namespace {
constexpr std::size_t WRITE_PIECE = 16 * 1024;
constexpr int PUMPS_PER_TURN = 16;  // then other callers get their turn
constexpr std::chrono::milliseconds GOODBYE_WAIT{2000};
constexpr const char* HUNG_UP = "the caller hung up";

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
}  // namespace

SshLine::SshLine(lines::FrontEndParts& line_parts, ssh_session session, int fd, std::string address,
                 int channel, Parts parts, std::unique_ptr<lines::Hall::Ticket> ticket)
    : CallerLine(line_parts, channel, std::move(address), std::move(ticket)),
      loop_(line_parts.loop), watched_(line_parts.loop, ::dup(fd)), goodbye_wait_(line_parts.loop),
      ssh_(session), parts_(std::move(parts)) {
    callbacks_.userdata = this;
    callbacks_.channel_data_function = &SshLine::on_data;
    ssh_callbacks_init(&callbacks_);
}

SshLine::~SshLine() {
    release();
}

void SshLine::start() {
    board_.new_caller(channel_, true);
    session_.begin_outside();
    bytes_came();  // the client's greeting and its key exchange, before the line
    ssh_set_auth_methods(ssh_, AUTH_METHODS);
    pump();
}

void SshLine::pump() {
    for (int turn = 0; turn < PUMPS_PER_TURN && !closed_; ++turn) {
        while (!closed_) {
            ssh_message m = ssh_message_get(ssh_);
            if (!m) break;
            if (!handle(m)) ssh_message_free(m);
        }
        if (closed_) return;
        if ((ssh_get_status(ssh_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) return finish(HUNG_UP);
        if (ssh_channel_ &&
            (ssh_channel_is_eof(ssh_channel_) || ssh_channel_is_closed(ssh_channel_)))
            return finish(HUNG_UP);
        flush();
        pump_output();
        if (closed_) return;
        // libssh reads a piece at a time: what is left is read before waiting.
        if (!readable(ssh_get_fd(ssh_))) return watch();
    }
    if (!closed_) boost::asio::post(loop_, [self = shared_from_this()] { self->pump(); });
}

void SshLine::watch() {
    if (closed_) return;
    if (!reading_) {
        reading_ = true;
        watched_.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                            [self = shared_from_this()](boost::system::error_code ec) {
                                self->reading_ = false;
                                if (self->closed_) return;
                                if (ec) return self->finish(HUNG_UP);
                                self->pump();
                            });
    }
    if (!writing_ && (ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) != 0) {
        writing_ = true;
        watched_.async_wait(boost::asio::posix::stream_descriptor::wait_write,
                            [self = shared_from_this()](boost::system::error_code ec) {
                                self->writing_ = false;
                                if (self->closed_) return;
                                if (ec) return self->finish(HUNG_UP);
                                ssh_blocking_flush(self->ssh_, 0);
                                self->pump();
                            });
    }
}

bool SshLine::handle(ssh_message m) {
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
        if (ssh_channel_) ssh_set_channel_callbacks(ssh_channel_, &callbacks_);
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

void SshLine::channel_request(ssh_message m) {
    switch (ssh_message_subtype(m)) {
    case SSH_CHANNEL_REQUEST_PTY:
        pty_ = true;
        terminal_ =
            ssh_message_channel_request_pty_term(m) ? ssh_message_channel_request_pty_term(m) : "";
        terminal_type(terminal_);
        ssh_message_channel_request_reply_success(m);
        board_.form_resize(channel_, ssh_message_channel_request_pty_width(m),
                           ssh_message_channel_request_pty_height(m));
        return;
    case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
        ssh_message_channel_request_reply_success(m);
        board_.form_resize(channel_, ssh_message_channel_request_pty_width(m),
                           ssh_message_channel_request_pty_height(m));
        return;
    case SSH_CHANNEL_REQUEST_SHELL:
        if (state_ == State::live) break;
        ssh_message_channel_request_reply_success(m);
        if (pty_) return go_live();
        // The board's texts are for a terminal: only this goes out, and the
        // connection ends once it has.
        drop_unsent();
        session_.hang_up("no interactive terminal");
        closing_ = true;
        queue_raw("This board needs an interactive terminal.\r\n");
        return;
    default:
        break;  // exec, subsystem, x11, agent, environment: refused
    }
    ssh_message_reply_default(m);
}

void SshLine::go_live() {
    state_ = State::live;
    // The pty has told the terminal's type: what the board had for the caller
    // before is written in the character set it gave.
    pump_output();
    session_.terminal_ready();
}

int SshLine::on_data(ssh_session, ssh_channel, void* data, uint32_t len, int, void* self) {
    auto* line = static_cast<SshLine*>(self);
    // Before the shell typing is not wanted.
    if (line->state_ == State::live)
        line->typed(std::string_view(static_cast<const char*>(data), len));
    return static_cast<int>(len);
}

bool SshLine::transport_open() const {
    return ssh_channel_ && (state_ == State::live || closing_);
}

bool SshLine::transport_idle() const {
    return (ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) == 0;
}

void SshLine::transport_write(std::string_view bytes) {
    piece_ = bytes;
    piece_given_ = true;
    flush();
    watch();
}

void SshLine::flush() {
    // The line hands over its next piece from inside written(): one loop
    // here instead of a call within a call.
    if (flushing_ || closed_) return;
    flushing_ = true;
    while (piece_given_ && ssh_channel_ && !closed_) {
        while (!piece_.empty() && transport_idle()) {
            const std::size_t window = ssh_channel_window_size(ssh_channel_);
            const std::size_t n = std::min({piece_.size(), window, WRITE_PIECE});
            if (n == 0) break;
            const int written =
                ssh_channel_write(ssh_channel_, piece_.data(), static_cast<uint32_t>(n));
            if (written == SSH_ERROR) {
                flushing_ = false;
                return finish(HUNG_UP);
            }
            if (written <= 0) break;
            piece_.remove_prefix(static_cast<std::size_t>(written));
        }
        if (!piece_.empty()) break;
        piece_given_ = false;
        written();
    }
    flushing_ = false;
}

void SshLine::disconnect() {
    // Before a channel there is nobody to tell: the connection ends at once,
    // so that a client refused its logons can try no more.
    if (!ssh_channel_) {
        closing_ = true;
        return finish(HUNG_UP);
    }
    CallerLine::disconnect();
}

void SshLine::close_transport() {
    if (auto over = std::exchange(parts_.handshake_over, nullptr)) over();
    // This may run inside libssh (a callback): the goodbye comes after.
    boost::asio::post(loop_, [self = shared_from_this()] { self->say_goodbye(); });
}

void SshLine::say_goodbye() {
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

void SshLine::drain() {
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
    watched_.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                        [self = shared_from_this()](boost::system::error_code ec) {
                            if (!ec) self->drain();
                        });
}

void SshLine::release() {
    if (released_) return;
    released_ = true;
    goodbye_wait_.cancel();
    boost::system::error_code ec;
    if (pending_auth_) ssh_message_free(std::exchange(pending_auth_, nullptr));
    if (ssh_channel_) ssh_channel_free(std::exchange(ssh_channel_, nullptr));
    ssh_blocking_flush(ssh_, 0);
    ssh_free(ssh_);
    watched_.close(ec);
}

}  // namespace board::ssh

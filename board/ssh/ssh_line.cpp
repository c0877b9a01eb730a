#include "ssh/ssh_line.h"

#include "core/log_line.h"
#include "forms/keys.h"
#include "host/board.h"
#include "server/cp437.h"
#include "server/password_pool.h"

#include <asio/post.hpp>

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

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
}  // namespace

SshLine::SshLine(asio::io_context& loop, ssh_session session, int fd, std::string address,
                 int channel, Parts parts)
    : loop_(loop), watched_(loop, ::dup(fd)), goodbye_wait_(loop), ssh_(session),
      address_(std::move(address)), line_(channel), parts_(std::move(parts)),
      session_(parts_.board, channel, parts_.settings, parts_.guards, *this),
      connected_ms_(parts_.board.clock().now_ms()), last_input_ms_(connected_ms_) {
    callbacks_.userdata = this;
    callbacks_.channel_data_function = &SshLine::on_data;
    ssh_callbacks_init(&callbacks_);
}

SshLine::~SshLine() {
    release();
}

void SshLine::start() {
    parts_.board.new_caller(line_, true);
    session_.begin_outside();
    ssh_set_blocking(ssh_, 0);
    ssh_set_auth_methods(ssh_, AUTH_METHODS);
    pump();
}

void SshLine::pump() {
    for (int turn = 0; turn < PUMPS_PER_TURN && !closed_; ++turn) {
        if (state_ == State::key_exchange) {
            const int rc = ssh_handle_key_exchange(ssh_);
            if (rc == SSH_ERROR) return finish();
            if (rc == SSH_OK) state_ = State::authenticating;
        }
        while (state_ != State::key_exchange && !closed_) {
            ssh_message m = ssh_message_get(ssh_);
            if (!m) break;
            if (!handle(m)) ssh_message_free(m);
        }
        if (closed_) return;
        if ((ssh_get_status(ssh_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) return finish();
        if (channel_ && (ssh_channel_is_eof(channel_) || ssh_channel_is_closed(channel_)))
            return finish();
        flush();
        if (closed_) return;
        // libssh reads a piece at a time: what is left is read before waiting.
        if (!readable(ssh_get_fd(ssh_))) return watch();
    }
    if (!closed_) asio::post(loop_, [self = shared_from_this()] { self->pump(); });
}

void SshLine::watch() {
    if (closed_) return;
    if (!reading_) {
        reading_ = true;
        watched_.async_wait(asio::posix::stream_descriptor::wait_read,
                            [self = shared_from_this()](std::error_code ec) {
                                self->reading_ = false;
                                if (self->closed_) return;
                                if (ec) return self->finish();
                                self->pump();
                            });
    }
    if (!writing_ && (ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) != 0) {
        writing_ = true;
        watched_.async_wait(asio::posix::stream_descriptor::wait_write,
                            [self = shared_from_this()](std::error_code ec) {
                                self->writing_ = false;
                                if (self->closed_) return;
                                if (ec) return self->finish();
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
    if (type == SSH_REQUEST_CHANNEL_OPEN && in && !channel_ &&
        ssh_message_subtype(m) == SSH_CHANNEL_SESSION) {
        channel_ = ssh_message_channel_request_open_reply_accept(m);
        if (channel_) ssh_set_channel_callbacks(channel_, &callbacks_);
        return false;
    }
    if (type == SSH_REQUEST_CHANNEL && in && channel_ &&
        ssh_message_channel_request_channel(m) == channel_) {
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
        ssh_message_channel_request_reply_success(m);
        parts_.board.form_resize(line_, ssh_message_channel_request_pty_width(m),
                                 ssh_message_channel_request_pty_height(m));
        return;
    case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
        ssh_message_channel_request_reply_success(m);
        parts_.board.form_resize(line_, ssh_message_channel_request_pty_width(m),
                                 ssh_message_channel_request_pty_height(m));
        return;
    case SSH_CHANNEL_REQUEST_SHELL:
        if (state_ == State::live) break;
        ssh_message_channel_request_reply_success(m);
        if (pty_) return go_live();
        {
            static const char need[] = "This board needs an interactive terminal.\r\n";
            ssh_channel_write(channel_, need, sizeof need - 1);
            ssh_channel_send_eof(channel_);
            session_.hang_up("no interactive terminal");
            closing_ = true;
        }
        return;
    default:
        break;  // exec, subsystem, x11, agent, environment: refused
    }
    ssh_message_reply_default(m);
}

void SshLine::go_live() {
    state_ = State::live;
    flush();
}

int SshLine::on_data(ssh_session, ssh_channel, void* data, uint32_t len, int, void* self) {
    static_cast<SshLine*>(self)->input(std::string_view(static_cast<const char*>(data), len));
    return static_cast<int>(len);
}

void SshLine::input(std::string_view data) {
    // Before the shell, or once the board has said goodbye, typing is not wanted.
    if (closing_ || closed_ || state_ != State::live || data.empty()) return;
    Board& board = parts_.board;
    last_input_ms_ = board.clock().now_ms();
    key_wait_from_ = last_input_ms_;
    lines_.feed(data);
    board.hold_text(line_, channels::Text::echo, lines_.take_echo());
    if (lines_.raw()) {
        std::string keys = lines_.take_raw();
        if (!keys.empty()) session_.keys(keys);
        return note_typed();
    }
    while (auto line = lines_.next_line()) {
        board.channels().at(line_).output.caller_line();
        session_.line(*line);
        if (closed_ || closing_ || lines_.raw()) break;
    }
    if (lines_.raw()) {
        std::string keys = lines_.take_raw();
        if (!keys.empty()) session_.keys(keys);
    }
    note_typed();
}

void SshLine::note_typed() {
    const std::string& typed = lines_.partial();
    auto& output = parts_.board.channels().at(line_).output;
    switch (lines_.echo()) {
    case telnet::Echo::on:
        return output.set_typed(typed);
    case telnet::Echo::password:
        return output.set_typed(std::string(typed.size(), '*'));
    case telnet::Echo::off:
        return output.set_typed({});
    }
}

void SshLine::deliver(std::string_view text) {
    if (closed_ || text.empty()) return;
    outbox_ += utf8_ ? server::cp437_to_utf8(text) : std::string(text);
    if (outbox_.size() > parts_.settings.output_limit) {
        log_event("line %d dropped: output not read", line_);
        outbox_.clear();
        return finish();
    }
    flush();
    watch();
}

void SshLine::flush() {
    if (closed_) return;
    if (channel_ && (state_ == State::live || closing_)) {
        while (!outbox_.empty() && (ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) == 0) {
            const std::size_t window = ssh_channel_window_size(channel_);
            const std::size_t n = std::min({outbox_.size(), window, WRITE_PIECE});
            if (n == 0) break;
            const int written =
                ssh_channel_write(channel_, outbox_.data(), static_cast<uint32_t>(n));
            if (written == SSH_ERROR) return finish();
            if (written <= 0) break;
            outbox_.erase(0, static_cast<std::size_t>(written));
        }
    }
    if (closing_ && all_sent()) finish("logged off");
}

bool SshLine::all_sent() const {
    // Before a channel there is nobody to write to: what waits for one is
    // dropped with the connection.
    return (outbox_.empty() || !channel_) && (ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) == 0 &&
           !parts_.board.channels().at(line_).output.pending();
}

void SshLine::send(const std::string& text) {
    if (closed_ || text.empty()) return;
    parts_.board.hold_text(line_, channels::Text::own, text);
}

void SshLine::set_password_mode(bool on) {
    lines_.set_echo(on ? telnet::Echo::off : telnet::Echo::on);
    note_typed();
}

void SshLine::set_raw_mode(bool on) {
    lines_.set_raw(on);
    note_typed();
}

void SshLine::disconnect() {
    if (!closing_) last_input_ms_ = parts_.board.clock().now_ms();  // the wait for the last output
    closing_ = true;
    // Before a channel nothing is written: the connection ends at once.
    if (!channel_ || all_sent()) finish("logged off");
}

void SshLine::close() {
    session_.hang_up("the board shut down");
    finish();
}

void SshLine::tick() {
    if (closed_) return;
    Board& board = parts_.board;
    const int64_t now = board.clock().now_ms();
    if (key_wait_from_ && now >= *key_wait_from_ + forms::KeyDecoder::ESCAPE_WAIT_MS)
        key_wait_from_.reset();
    if (lines_.raw()) {
        board.form_tick(line_);
        session_.refresh();
        if (!board.in_form(line_)) lines_.set_raw(false);
    }
    if (closing_ && all_sent()) return finish("logged off");
    session_.tick();
    if (closed_) return;
    const bool on = board.channels().at(line_).logged_on;
    if (!closing_ && !on && now - connected_ms_ > int64_t{parts_.settings.logon_minutes} * 60'000) {
        send("\r\nYou did not log on in time. Goodbye.\r\n");
        session_.hang_up("the time to log on ran out");
        // Before the shell there is nobody to tell.
        if (state_ != State::live) return finish();
        return disconnect();
    }
    if (now - last_input_ms_ > int64_t{parts_.settings.idle_minutes} * 60'000) {
        if (closing_) return finish();
        send("\r\nYou have been idle too long. Goodbye.\r\n");
        session_.hang_up("idle too long");
        disconnect();
    }
}

std::optional<int64_t> SshLine::next_due_ms() const {
    if (closed_) return std::nullopt;
    Board& board = parts_.board;
    if ((lines_.raw() && !board.in_form(line_)) || (closing_ && all_sent()))
        return std::numeric_limits<int64_t>::min();
    int64_t due = last_input_ms_ + int64_t{parts_.settings.idle_minutes} * 60'000 + 1;
    if (auto guess = session_.next_due_ms()) due = std::min(due, *guess);
    if (!closing_ && !board.channels().at(line_).logged_on)
        due = std::min(due, connected_ms_ + int64_t{parts_.settings.logon_minutes} * 60'000 + 1);
    if (lines_.raw() && key_wait_from_)
        due = std::min(due, *key_wait_from_ + forms::KeyDecoder::ESCAPE_WAIT_MS);
    return due;
}

bool SshLine::hash_password(const std::string& password, std::function<void(std::string)> done) {
    return parts_.passwords.hash(password, std::move(done));
}

bool SshLine::verify_password(const std::string& hash, const std::string& password,
                              std::function<void(bool)> done) {
    return parts_.passwords.verify(hash, password, std::move(done));
}

void SshLine::finish(const std::string& how) {
    if (closed_) return;
    closed_ = true;
    session_.hang_up(how);
    parts_.board.caller_gone(line_);
    if (auto over = std::exchange(parts_.handshake_over, nullptr)) over();
    // This may run inside libssh (a callback): the goodbye comes after.
    asio::post(loop_, [self = shared_from_this()] { self->say_goodbye(); });
    if (parts_.on_closed) parts_.on_closed(line_);
}

void SshLine::say_goodbye() {
    // The caller's client ends cleanly (status 0) when the channel closes
    // before the connection: the board closes it and waits a moment for the
    // client's answer, so that nothing it still sends resets the connection.
    if (released_ || !channel_ || !ssh_channel_is_open(channel_) || !ssh_is_connected(ssh_))
        return release();
    ssh_channel_request_send_exit_status(channel_, 0);
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
    std::error_code ec;
    watched_.cancel(ec);
    goodbye_wait_.expires_after(GOODBYE_WAIT);
    goodbye_wait_.async_wait([self = shared_from_this()](std::error_code) { self->release(); });
    drain();
}

void SshLine::drain() {
    if (released_) return;
    while (ssh_message m = ssh_message_get(ssh_)) {
        ssh_message_reply_default(m);
        ssh_message_free(m);
    }
    if ((ssh_get_status(ssh_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 ||
        ssh_channel_is_closed(channel_) || !ssh_is_connected(ssh_)) {
        goodbye_wait_.cancel();
        return release();
    }
    watched_.async_wait(asio::posix::stream_descriptor::wait_read,
                        [self = shared_from_this()](std::error_code ec) {
                            if (!ec) self->drain();
                        });
}

void SshLine::release() {
    if (released_) return;
    released_ = true;
    goodbye_wait_.cancel();
    std::error_code ec;
    if (pending_auth_) ssh_message_free(std::exchange(pending_auth_, nullptr));
    if (channel_) ssh_channel_free(std::exchange(channel_, nullptr));
    ssh_blocking_flush(ssh_, 0);
    ssh_free(ssh_);
    watched_.close(ec);
}

}  // namespace board::ssh

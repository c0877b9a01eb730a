#include "server/connection.h"

#include "core/log_line.h"
#include "forms/keys.h"
#include "host/board.h"
#include "server/cp437.h"
#include "server/password_pool.h"
#include "sessions/idle_warning.h"
#include "sessions/terminal_types.h"

#include <asio/write.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace board::server {

namespace {
std::string remote_address(const asio::ip::tcp::socket& socket) {
    std::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    return ec ? std::string("unknown") : endpoint.address().to_string();
}
}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, Board& board, int channel,
                       const config::Settings& settings, sessions::Guards& guards,
                       PasswordPool& passwords, std::function<void(int)> on_closed)
    : socket_(std::move(socket)), board_(board), channel_(channel), settings_(settings),
      passwords_(passwords), on_closed_(std::move(on_closed)), address_(remote_address(socket_)),
      session_(board, channel, settings, guards, *this), connected_ms_(board.clock().now_ms()),
      last_input_ms_(connected_ms_) {}

Connection::~Connection() = default;

void Connection::start() {
    board_.new_caller(channel_, true);
    queue_bytes(telnet_.take_output());
    session_.start();
    read();
}

void Connection::read() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(buffer_), [self](std::error_code ec, std::size_t n) {
        if (self->closed_) return;
        if (ec) return self->finish();
        self->received(n);
        if (!self->closed_) self->read();
    });
}

void Connection::received(std::size_t n) {
    // Once the board has said goodbye, what the caller types is not wanted:
    // it must not pile up while the last output drains, nor keep the line.
    if (closing_) return;
    std::string data = telnet_.receive(std::string_view(buffer_.data(), n));
    // Only typing counts as input: telnet commands and negotiation, which a
    // terminal (or a caller keeping a line) sends without anyone typing,
    // never put off the idle or logon time.
    if (!data.empty()) {
        last_input_ms_ = board_.clock().now_ms();
        key_wait_from_ = last_input_ms_;
        idle_warned_ = false;
    }
    queue_bytes(telnet_.take_output());
    while (auto event = telnet_.poll_event()) {
        if (*event == telnet::Event::window_size_changed)
            board_.form_resize(channel_, telnet_.window_size().width, telnet_.window_size().height);
        // A choice the user made at an earlier call wins over the type.
        if (*event == telnet::Event::terminal_type_changed && !charset_chosen_)
            utf8_ = sessions::utf8_by_terminal_type(telnet_.terminal_type());
    }
    if (utf8_) data = utf8_input_.to_cp437(data);
    take_input(data);
    note_typed();
}

void Connection::take_input(std::string_view data) {
    // In line mode a line at a time, so that what is typed ahead behind a
    // line that opens a form (or the menu) is read in the next mode. In a form
    // a byte at a time, so that keys behind the one that ends it come back as
    // lines. At the main menu as much as its keys take: a key acts at once,
    // the line end typed with it is its own, and what follows a key that
    // leads into a module is that module's lines.
    std::string rest(data);
    while (!rest.empty() && !closed_ && !closing_) {
        if (!lines_.raw()) {
            rest.erase(0, lines_.feed_line(rest));
            hold_echo();
            while (auto line = lines_.next_line()) {
                board_.channels().at(channel_).output.caller_line();
                session_.line(*line);
                if (closed_ || closing_ || lines_.raw()) break;
            }
            continue;
        }
        if (session_.mode() == sessions::Session::Mode::in_form) {
            lines_.feed(std::string_view(rest).substr(0, 1));
            rest.erase(0, 1);
            if (std::string keys = lines_.take_raw(); !keys.empty()) session_.keys(keys);
            continue;
        }
        lines_.feed(rest);
        rest.clear();
        std::string keys = lines_.take_raw();
        while (!keys.empty() && lines_.raw() && !closed_ && !closing_) {
            const std::size_t used = session_.keys(keys);
            if (used == 0) break;
            keys.erase(0, used);
        }
        if (!lines_.raw()) rest = std::move(keys);
    }
}

void Connection::hold_echo() {
    if (telnet_.echoing())
        board_.hold_text(channel_, channels::Text::echo, lines_.take_echo());
    else
        lines_.take_echo();
}

void Connection::note_typed() {
    // What the caller's screen shows after the prompt: a password not at all
    // (or as stars), any other line as typed.
    const std::string& typed = lines_.partial();
    switch (lines_.echo()) {
    case telnet::Echo::on:
        return board_.channels().at(channel_).output.set_typed(typed);
    case telnet::Echo::password:
        return board_.channels().at(channel_).output.set_typed(std::string(typed.size(), '*'));
    case telnet::Echo::off:
        return board_.channels().at(channel_).output.set_typed({});
    }
}

void Connection::tick() {
    if (closed_) return;
    const int64_t now = board_.clock().now_ms();
    if (key_wait_from_ && now >= *key_wait_from_ + forms::KeyDecoder::ESCAPE_WAIT_MS)
        key_wait_from_.reset();
    if (session_.mode() == sessions::Session::Mode::in_form) {
        board_.form_tick(channel_);
        session_.refresh();
    }
    if (closing_ && all_sent()) return finish();
    session_.tick();
    if (closed_) return;
    if (auto warn_at = sessions::idle_warning_due(last_input_ms_, idle_limit_ms());
        !closing_ && !idle_warned_ && warn_at && now >= *warn_at) {
        idle_warned_ = true;
        sessions::warn_idle(board_, channel_);
    }
    if (!closing_ && logon_overdue(now)) {
        send("\r\nYou did not log on in time. Goodbye.\r\n");
        session_.hang_up("the time to log on ran out");
        return disconnect();
    }
    if (now - last_input_ms_ > idle_limit_ms()) {
        // A caller who does not read its last output is not waited for longer.
        if (closing_) return finish();
        send("\r\nYou have been idle too long. Goodbye.\r\n");
        session_.hang_up("idle too long");
        disconnect();
    }
}

std::optional<int64_t> Connection::next_due_ms() const {
    if (closed_) return std::nullopt;
    // A form ended by a call elsewhere, or the last output written: at once
    // (any time already past will do).
    const bool in_form = session_.mode() == sessions::Session::Mode::in_form;
    if ((in_form && !board_.in_form(channel_)) || (closing_ && all_sent()))
        return std::numeric_limits<int64_t>::min();
    int64_t due = last_input_ms_ + idle_limit_ms() + 1;
    if (auto warn_at = sessions::idle_warning_due(last_input_ms_, idle_limit_ms());
        !closing_ && !idle_warned_ && warn_at)
        due = std::min(due, *warn_at);
    // A password waiting its turn under the logon throttle.
    if (auto guess = session_.next_due_ms()) due = std::min(due, *guess);
    if (!closing_ && !board_.channels().at(channel_).logged_on)
        due = std::min(due, connected_ms_ + logon_limit_ms() + 1);
    // An ESC that started the input is dropped once it has waited its time.
    if (in_form && key_wait_from_)
        due = std::min(due, *key_wait_from_ + forms::KeyDecoder::ESCAPE_WAIT_MS);
    return due;
}

int64_t Connection::idle_limit_ms() const {
    return int64_t{settings_.idle_minutes} * 60'000;
}

int64_t Connection::logon_limit_ms() const {
    return int64_t{settings_.logon_minutes} * 60'000;
}

bool Connection::logon_overdue(int64_t now) const {
    return !board_.channels().at(channel_).logged_on && now - connected_ms_ > logon_limit_ms();
}

void Connection::deliver(std::string_view text) {
    if (closed_ || text.empty()) return;
    queue_bytes(telnet_.encode(utf8_ ? cp437_to_utf8(text) : text));
}

void Connection::send(const std::string& text) {
    if (closed_ || text.empty()) return;
    board_.hold_text(channel_, channels::Text::own, text);
}

void Connection::queue_bytes(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    queued_ += bytes;
    // A caller who does not read is dropped before the queue grows without end.
    if (queued_.size() + writing_.size() > settings_.output_limit) {
        log_event("line %d dropped: output not read", channel_);
        queued_.clear();
        return finish();
    }
    if (writing_.empty()) write_next();
}

void Connection::write_next() {
    if (closed_) return;
    if (queued_.empty()) {
        if (closing_ && all_sent()) finish();
        return;
    }
    writing_.swap(queued_);
    queued_.clear();
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(writing_), [self](std::error_code ec, std::size_t) {
        if (self->closed_) return;
        self->writing_.clear();
        if (ec) return self->finish();
        self->write_next();
    });
}

void Connection::set_password_mode(bool on) {
    // A password is not echoed at all, not even as stars.
    lines_.set_echo(on ? telnet::Echo::off : telnet::Echo::on);
    note_typed();
}

void Connection::echo(const std::string& text) {
    if (telnet_.echoing()) board_.hold_text(channel_, channels::Text::echo, text);
}

void Connection::set_raw_mode(bool on) {
    lines_.set_raw(on);
    note_typed();
}

void Connection::disconnect() {
    if (!closing_) last_input_ms_ = board_.clock().now_ms();  // the wait for the last output
    closing_ = true;
    if (all_sent()) finish();
}

bool Connection::all_sent() const {
    // Output of this loop turn's calls reaches the queue only at their commit.
    return writing_.empty() && queued_.empty() && !board_.channels().at(channel_).output.pending();
}

void Connection::close() {
    session_.hang_up("the board shut down");
    finish();
}

void Connection::finish() {
    if (closed_) return;
    closed_ = true;
    session_.hang_up();
    board_.caller_gone(channel_);
    std::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    if (on_closed_) on_closed_(channel_);
}

bool Connection::hash_password(const std::string& password, std::function<void(std::string)> done) {
    return passwords_.hash(password, std::move(done));
}

bool Connection::verify_password(const std::string& hash, const std::string& password,
                                 std::function<void(bool)> done) {
    return passwords_.verify(hash, password, std::move(done));
}

}  // namespace board::server

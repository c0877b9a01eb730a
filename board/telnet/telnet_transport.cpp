/*
 * Moves one caller's bytes between the socket and the line. Each read passes through the protocol,
 * which separates typing from negotiation, and the result is handed to the line; the next read
 * waits for read_on() unless the echo allows reading ahead. Replies, echo and board text all leave
 * through queue() and pump(), which keep one write under way at a time. Pending handlers hold a
 * shared_ptr to the transport, so it outlives them, and after close() they do nothing.
 */
#include "telnet/telnet_transport.h"

#include "telnet/encode.h"
#include "telnet/telnet_line.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <chrono>

#include <utility>

namespace board::telnet {

namespace {
// How long an echo made here waits for the board's answer to go with it.
constexpr std::chrono::milliseconds ECHO_WAIT{2};
}  // namespace

// The timer takes its executor from the member socket_, which therefore has to stay declared
// before it.
TelnetTransport::TelnetTransport(boost::asio::ip::tcp::socket socket,
                                 lines::ToBoard<TelnetLine> line, std::size_t output_limit)
    : socket_(std::move(socket)), line_(std::move(line)), output_limit_(output_limit),
      echo_wait_(socket_.get_executor()) {}

void TelnetTransport::start() {
    queue(telnet_.take_output(), false);
    read();
}

void TelnetTransport::read() {
    // There is one buffer_, so a second read must not start while this is set; read_more() checks
    // it.
    reading_ = true;
    socket_.async_read_some(
        boost::asio::buffer(buffer_),
        [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            self->reading_ = false;
            if (self->closed_) return;
            if (ec) return self->hung_up();
            // Dropped bytes never reach the protocol or the line, so no read_on() would follow:
            // the loop keeps itself going.
            if (self->discarding_) return self->read();
            self->received(n);
        });
}

void TelnetTransport::received(std::size_t n) {
    TelnetInput input;
    input.typed = telnet_.receive(std::string_view(buffer_.data(), n));
    queue(telnet_.take_output(), false);
    // Queuing the replies can pass the output limit and hang up, and the line must get no input
    // after that.
    if (closed_) return;
    // Only the size and the terminal type are sent on change; echo and binary mode go along with
    // every input, so their events are just drained.
    while (auto event = telnet_.poll_event()) {
        if (*event == Event::window_size_changed) input.size = telnet_.window_size();
        if (*event == Event::terminal_type_changed) input.terminal_type = telnet_.terminal_type();
    }
    input.echoing = telnet_.echoing();
    input.binary_out = telnet_.binary_out();
    // The echo goes behind everything the board handed over before it.
    lines::TransportEcho::Made echo = echo_.echo(input.typed, input.echoing);
    input.echoed = echo.mark;
    if (!echo.text.empty()) {
        // The timer starts with the first echo held, so further typing joins that echo without
        // prolonging its wait.
        if (echo_held_.empty()) {
            echo_wait_.expires_after(ECHO_WAIT);
            echo_wait_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
                if (!ec) self->release_echo();
            });
        }
        echo_held_ += encode(echo.text, input.binary_out);
    }
    line_([input = std::move(input)](TelnetLine& line) mutable { line.came(std::move(input)); });
    read_more();
}

void TelnetTransport::read_on(bool discard, std::optional<lines::ReadMode> mode) {
    discarding_ = discard;
    echo_.board_took(std::move(mode));
    // The board's answer to what it took comes with this, if at all: the
    // echo goes once that is done.
    if (!echo_held_.empty())
        boost::asio::post(socket_.get_executor(),
                          [self = shared_from_this()] { self->release_echo(); });
    // If a read is already under way this starts none, and that read's handler goes by the new
    // discarding_.
    read_more();
}

void TelnetTransport::release_echo() {
    // The timer, the post from read_on() and write() compete for the held echo; whichever comes
    // first empties it and the others find nothing.
    if (closed_ || echo_held_.empty()) return;
    echo_wait_.cancel();
    queue(std::exchange(echo_held_, {}), false);
}

void TelnetTransport::read_more() {
    if (!closed_ && !reading_ && (discarding_ || echo_.may_read())) read();
}

void TelnetTransport::write(std::string bytes) {
    if (closed_) return;
    echo_.board_wrote();
    if (!echo_held_.empty()) {
        // In one write with the echo held back, which goes first.
        echo_wait_.cancel();
        bytes.insert(0, std::exchange(echo_held_, {}));
    }
    // Counted as one board text even when it is empty or carries echo, because the line waits for
    // one sent() per write().
    queue(std::move(bytes), true);
}

// The limit is tested only for the transport's own bytes, though waiting board text counts towards
// it. With a limit of 1000 and 900 bytes pending, a reply of 100 is queued and one of 101 hangs
// up.
void TelnetTransport::queue(std::string bytes, bool board_text) {
    if (closed_) return;
    if (board_text) {
        ++board_texts_queued_;
    } else if (bytes.empty()) {
        return;
    } else if (queued_.size() + writing_.size() + bytes.size() > output_limit_) {
        // The protocol's answers to a caller who sends but never reads.
        return hung_up();
    }
    if (queued_.empty())
        queued_ = std::move(bytes);
    else
        queued_ += bytes;
    pump();
}

void TelnetTransport::pump() {
    if (closed_ || !writing_.empty()) return;
    if (queued_.empty()) {
        // Board text that encoded to nothing is on its way all the same.
        if (board_texts_queued_ > 0)
            line_([n = std::exchange(board_texts_queued_, 0)](TelnetLine& line) {
                for (int i = 0; i < n; ++i)
                    line.sent();
            });
        return;
    }
    // writing_ is empty here, so the swap leaves queued_ free to gather more while the buffer
    // being written stays untouched, as async_write requires.
    writing_.swap(queued_);
    queued_.clear();
    // The count travels with its bytes: two board texts gathered during one write go out together
    // in the next, and sent() is then called twice.
    board_texts_writing_ = std::exchange(board_texts_queued_, 0);
    boost::asio::async_write(
        socket_, boost::asio::buffer(writing_),
        [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
            if (self->closed_) return;
            if (ec) return self->hung_up();
            self->writing_.clear();
            if (const int n = std::exchange(self->board_texts_writing_, 0))
                self->line_([n](TelnetLine& line) {
                    for (int i = 0; i < n; ++i)
                        line.sent();
                });
            self->pump();
        });
}

// Reached only while still open, so the line hears of it at most once; close() alone tells the
// line nothing.
void TelnetTransport::hung_up() {
    close();
    line_([](TelnetLine& line) { line.hung_up(); });
}

void TelnetTransport::close() {
    if (closed_) return;
    // Set before the socket closes, so that the handlers of the cancelled read and write return
    // without reporting a hang-up.
    closed_ = true;
    echo_wait_.cancel();
    boost::system::error_code ec;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
}

}  // namespace board::telnet

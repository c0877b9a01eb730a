/*
 * Carries one caller's bytes between a TCP socket and the session: a read loop separates telnet
 * commands from typing and passes the typing on, while a write loop drains a queue with one write
 * in flight at a time. Pending handlers hold a shared pointer to the connection, so it must
 * already be owned by a shared_ptr when start() is called. The endings here all go through
 * finish(), which acts once; handlers that complete later see closed_ and stop.
 */
#include "server/connection.h"

#include "core/log_line.h"
#include "host/board.h"
#include "server/cp437.h"

#include <boost/asio/write.hpp>

namespace board::server {

namespace {
// A caller may hang up between the accept and this call, so the error is taken as a value and the
// address becomes "unknown".
std::string remote_address(const boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    return ec ? std::string("unknown") : endpoint.address().to_string();
}
}  // namespace

// The base class is initialised before socket_, so the address is read before the move empties the
// parameter.
Connection::Connection(boost::asio::ip::tcp::socket socket, Board& board, int channel,
                       const config::Settings& settings, sessions::Guards& guards,
                       PasswordPool& passwords, std::function<void(int)> on_closed)
    : CallerLine(board, channel, settings, guards, passwords, remote_address(socket)),
      socket_(std::move(socket)), on_closed_(std::move(on_closed)) {}

Connection::~Connection() = default;

void Connection::start() {
    board_.new_caller(channel_, true);
    queue_bytes(telnet_.take_output());
    session_.start();
    read();
}

// The next read starts only after received() is done with buffer_, which both share.
void Connection::read() {
    auto self = shared_from_this();
    socket_.async_read_some(boost::asio::buffer(buffer_),
                            [self](boost::system::error_code ec, std::size_t n) {
                                if (self->closed_) return;
                                if (ec) return self->finish("the caller hung up");
                                self->received(n);
                                if (!self->closed_) self->read();
                            });
}

void Connection::received(std::size_t n) {
    // Input is discarded while the last output drains, but reading goes on, so a hang-up is still
    // noticed.
    if (closing_) return;
    // Only typing counts as input: telnet commands and negotiation, which a
    // terminal (or a caller keeping a line) sends without anyone typing,
    // never put off the idle or logon time.
    const std::string data = telnet_.receive(std::string_view(buffer_.data(), n));
    queue_bytes(telnet_.take_output());
    // Events come before the typing, so a terminal type reported in the same read already applies
    // to it.
    while (auto event = telnet_.poll_event()) {
        if (*event == telnet::Event::window_size_changed)
            board_.form_resize(channel_, telnet_.window_size().width, telnet_.window_size().height);
        if (*event == telnet::Event::terminal_type_changed) terminal_type(telnet_.terminal_type());
    }
    typed(data);
}

void Connection::deliver(std::string_view text) {
    if (closed_ || text.empty()) return;
    queue_bytes(telnet_.encode(utf8() ? cp437_to_utf8(text) : text));
}

void Connection::queue_bytes(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    queued_ += bytes;
    // A caller who does not read is dropped before the queue grows without end.
    if (queued_.size() + writing_.size() > settings_.output_limit) {
        log_event("line %d dropped: output not read", channel_);
        // writing_ is left alone, because the write in flight still reads from it.
        queued_.clear();
        return finish("the caller hung up");
    }
    // A non-empty writing_ means a write is in flight, and its handler will pick up the new bytes.
    if (writing_.empty()) write_next();
}

void Connection::write_next() {
    if (closed_) return;
    if (queued_.empty()) {
        if (closing_ && all_sent()) finish("the caller hung up");
        return;
    }
    writing_.swap(queued_);
    queued_.clear();
    auto self = shared_from_this();
    boost::asio::async_write(socket_, boost::asio::buffer(writing_),
                             [self](boost::system::error_code ec, std::size_t) {
                                 if (self->closed_) return;
                                 self->writing_.clear();
                                 if (ec) return self->finish("the caller hung up");
                                 self->write_next();
                             });
}

bool Connection::all_sent() const {
    // Output of this loop turn's calls reaches the queue only at their commit.
    return writing_.empty() && queued_.empty() && !output_pending();
}

void Connection::close() {
    session_.hang_up("the board shut down");
    finish("the board shut down");
}

void Connection::finish(const std::string& how) {
    if (closed_) return;
    // Set before the calls below, so output or a second finish() they cause is dropped.
    closed_ = true;
    session_.hang_up(how);
    board_.caller_gone(channel_);
    boost::system::error_code ec;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    if (on_closed_) on_closed_(channel_);
}

}  // namespace board::server

#include "ssh/ssh_line.h"

#include "host/board.h"
#include "lines/front_end.h"

#include <boost/asio/post.hpp>

#include <utility>

namespace board::ssh {

namespace {
constexpr const char* HUNG_UP = "the caller hung up";
}  // namespace

SshLine::SshLine(lines::FrontEndParts& line_parts, boost::asio::io_context& io, Session session,
                 std::string address, int channel, Parts parts,
                 std::unique_ptr<lines::Hall::Ticket> ticket)
    : CallerLine(line_parts, channel, std::move(address), std::move(ticket)), io_(io),
      threads_(line_parts.io), ssh_(std::move(session)), parts_(std::move(parts)) {}

SshLine::~SshLine() {
    // The transport, and with it the session, ends on its own thread.
    if (transport_ || ssh_)
        boost::asio::post(io_, [t = std::move(transport_), s = std::move(ssh_)] {});
}

void SshLine::start() {
    transport_ = std::make_shared<SshTransport>(
        io_, std::move(ssh_), lines::ToBoard<SshLine>(threads_, io_, weak_from_this()));
    board_.new_caller(channel_, true);
    session_.begin_outside();
    bytes_came();  // the client's greeting and its key exchange, before the line
    threads_.post(io_, [t = transport_] { t->start(); });
}

void SshLine::pty(const std::string& terminal, int width, int height) {
    if (closed_) return;
    terminal_type(terminal);
    board_.form_resize(channel_, width, height);
}

void SshLine::resized(int width, int height) {
    if (closed_) return;
    board_.form_resize(channel_, width, height);
}

void SshLine::shell(bool pty) {
    if (closed_ || live_) return;
    if (pty) {
        live_ = true;
        // The pty has told the terminal's type: what the board had for the
        // caller before is written in the character set it gave.
        pump_output();
        session_.terminal_ready();
        return;
    }
    // The board's texts are for a terminal: only this goes out, and the
    // connection ends once it has.
    drop_unsent();
    session_.hang_up("no interactive terminal");
    closing_ = true;
    queue_raw("This board needs an interactive terminal.\r\n");
}

void SshLine::came(const std::string& bytes, lines::TypedEcho echoed) {
    if (closed_) return;
    const bool discard = closing_;
    // Before the shell typing is not wanted.
    if (live_) typed(bytes, echoed);
    // The next typing, in the mode the board reads in now that it took these.
    threads_.post(io_, [t = transport_, discard, mode = live_ ? read_mode() : std::nullopt] {
        t->read_on(discard, mode);
    });
}

void SshLine::transport_write(std::string_view) {
    transport_idle_ = false;
    // The bytes go to the transport, which holds them until they are written.
    threads_.post(
        io_, [t = transport_, bytes = take_writing()]() mutable { t->write(std::move(bytes)); });
}

void SshLine::sent(bool idle) {
    if (closed_) return;
    transport_idle_ = idle;
    written();
}

void SshLine::flushed() {
    if (closed_) return;
    transport_idle_ = true;
    // A line saying goodbye closes once its last output is out.
    pump_output();
}

void SshLine::hung_up() {
    finish(HUNG_UP);
}

void SshLine::disconnect() {
    // Before a channel there is nobody to tell: the connection ends at once,
    // so that a client refused its logons can try no more.
    if (!channel_open_) {
        closing_ = true;
        return finish(HUNG_UP);
    }
    CallerLine::disconnect();
}

void SshLine::close_transport() {
    if (auto over = std::exchange(parts_.handshake_over, nullptr)) over();
    if (transport_) threads_.post(io_, [t = transport_] { t->close(); });
}

}  // namespace board::ssh

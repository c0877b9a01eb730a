#include "telnet/telnet_line.h"

#include "host/board.h"
#include "lines/front_end.h"

#include "lines/io_threads.h"

namespace board::telnet {

TelnetLine::TelnetLine(boost::asio::ip::tcp::socket socket, boost::asio::io_context& io,
                       lines::FrontEndParts& parts, int channel, std::string address,
                       std::unique_ptr<lines::Hall::Ticket> ticket)
    : CallerLine(parts, channel, std::move(address), std::move(ticket)), io_(io),
      threads_(parts.io), output_limit_(parts.settings.output_limit), socket_(std::move(socket)) {}

TelnetLine::~TelnetLine() {
    // The transport ends on its own thread.
    if (transport_) threads_.post(io_, [t = std::move(transport_)] {});
}

void TelnetLine::start() {
    transport_ = std::make_shared<TelnetTransport>(
        std::move(socket_), lines::ToBoard<TelnetLine>(threads_, io_, weak_from_this()),
        output_limit_);
    board_.new_caller(channel_, true);
    threads_.post(io_, [t = transport_] { t->start(); });
    session_.start();
}

void TelnetLine::came(TelnetInput input) {
    if (closed_) return;
    const bool discard = closing_;
    bytes_came();
    if (!closing_) {
        // Only typing counts as input: telnet commands and negotiation, which
        // a terminal (or a caller keeping a line) sends without anyone
        // typing, never put off the idle or logon time.
        echoing_ = input.echoing;
        binary_out_ = input.binary_out;
        if (input.size) board_.form_resize(channel_, input.size->width, input.size->height);
        if (input.terminal_type) terminal_type(*input.terminal_type);
        typed(input.typed, input.echoed);
    }
    // The next read, in the mode the board reads in now that it took these.
    threads_.post(io_,
                  [t = transport_, discard, mode = read_mode()] { t->read_on(discard, mode); });
}

void TelnetLine::hung_up() {
    finish("the caller hung up");
}

void TelnetLine::transport_write(std::string_view) {
    // The bytes go to the transport, which holds them until they are written.
    threads_.post(
        io_, [t = transport_, bytes = take_writing()]() mutable { t->write(std::move(bytes)); });
}

void TelnetLine::close_transport() {
    if (transport_) threads_.post(io_, [t = transport_] { t->close(); });
}

}  // namespace board::telnet

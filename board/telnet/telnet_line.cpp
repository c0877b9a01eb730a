#include "telnet/telnet_line.h"

#include "host/board.h"

#include <boost/asio/write.hpp>

namespace board::telnet {

TelnetLine::TelnetLine(boost::asio::ip::tcp::socket socket, lines::FrontEndParts& parts,
                       int channel, std::string address)
    : CallerLine(parts, channel, std::move(address)), socket_(std::move(socket)) {}

TelnetLine::~TelnetLine() = default;

void TelnetLine::start() {
    board_.new_caller(channel_, true);
    queue_raw(telnet_.take_output());
    session_.start();
    read();
}

void TelnetLine::read() {
    auto self = shared_from_this();
    socket_.async_read_some(boost::asio::buffer(buffer_),
                            [self](boost::system::error_code ec, std::size_t n) {
                                if (self->closed_) return;
                                if (ec) return self->finish("the caller hung up");
                                self->received(n);
                                if (!self->closed_) self->read();
                            });
}

void TelnetLine::received(std::size_t n) {
    if (closing_) return;
    // Only typing counts as input: telnet commands and negotiation, which a
    // terminal (or a caller keeping a line) sends without anyone typing,
    // never put off the idle or logon time.
    const std::string data = telnet_.receive(std::string_view(buffer_.data(), n));
    queue_raw(telnet_.take_output());
    while (auto event = telnet_.poll_event()) {
        if (*event == Event::window_size_changed)
            board_.form_resize(channel_, telnet_.window_size().width, telnet_.window_size().height);
        if (*event == Event::terminal_type_changed) terminal_type(telnet_.terminal_type());
    }
    typed(data);
}

void TelnetLine::transport_write(std::string_view bytes) {
    auto self = shared_from_this();
    boost::asio::async_write(socket_, boost::asio::buffer(bytes.data(), bytes.size()),
                             [self](boost::system::error_code ec, std::size_t) {
                                 if (self->closed_) return;
                                 if (ec) return self->finish("the caller hung up");
                                 self->written();
                             });
}

void TelnetLine::close_transport() {
    boost::system::error_code ec;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
}

}  // namespace board::telnet

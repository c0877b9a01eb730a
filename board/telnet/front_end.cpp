#include "telnet/front_end.h"

#include "core/log_line.h"
#include "lines/hall.h"
#include "lines/listen.h"
#include "telnet/telnet_line.h"

#include <boost/asio/write.hpp>

#include <chrono>

namespace board::telnet {

FrontEnd::FrontEnd(lines::FrontEndParts& parts)
    : parts_(parts), acceptor_(parts.loop), accept_pause_(parts.loop) {}

FrontEnd::~FrontEnd() {
    stop();
}

Status FrontEnd::listen(const boost::asio::ip::address& address) {
    if (Status listening = lines::listen_on(acceptor_, address, parts_.settings.port, "");
        !listening)
        return listening;
    accept();
    return {};
}

unsigned short FrontEnd::port() const {
    return lines::bound_port(acceptor_);
}

void FrontEnd::stop() {
    stopped_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
    accept_pause_.cancel();
}

void FrontEnd::accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (stopped_) return;
            if (ec) {
                // Out of descriptors or a passing fault: wait a little, never spin.
                log_event("accept: %s", ec.message().c_str());
                accept_pause_.expires_after(std::chrono::milliseconds(200));
                accept_pause_.async_wait([this](boost::system::error_code) {
                    if (!stopped_) accept();
                });
                return;
            }
            take(std::move(socket));
            accept();
        });
}

namespace {
// A short answer to a connection that is not taken, then the connection goes.
void refuse(boost::asio::ip::tcp::socket& socket, const std::string& text) {
    const std::string line = "\r\n" + text + "\r\n";
    boost::system::error_code ec;
    socket.non_blocking(true, ec);
    boost::asio::write(socket, boost::asio::buffer(line), ec);
    socket.close(ec);
}
}  // namespace

void FrontEnd::take(boost::asio::ip::tcp::socket socket) {
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    const std::string address = ec ? std::string("unknown") : remote.address().to_string();
    const int line = parts_.slots.free_line();
    if (line < 0) return refuse(socket, "All lines are busy. Please call again later.");
    auto ticket = parts_.hall.enter(address);
    if (!ticket) return refuse(socket, lines::Hall::REFUSED);
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    auto caller =
        std::make_shared<TelnetLine>(std::move(socket), parts_, line, address, std::move(ticket));
    parts_.slots.occupy(line, caller);
    caller->start();
}

}  // namespace board::telnet

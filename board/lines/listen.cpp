#include "lines/listen.h"

namespace board::lines {

std::string host_text(const boost::asio::ip::address& address) {
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

Status listen_on(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::address& address,
                 int port, const std::string& for_what) {
    boost::system::error_code ec;
    const boost::asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec)
        return failure("cannot listen" + for_what + " on " + host_text(address) + ":" +
                       std::to_string(port) + ": " + ec.message());
    return {};
}

unsigned short bound_port(const boost::asio::ip::tcp::acceptor& acceptor) {
    boost::system::error_code ec;
    const auto endpoint = acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

}  // namespace board::lines

/*
 * Gets a proxied connection past its PROXY header, refusing a peer outside the trusted networks
 * before a byte is read. The reader lives through the handlers of its timer and its read, which
 * each hold a reference to it. It parses what has arrived, reads what the parser still asks for,
 * and parses again. It ends once, by moving the socket to the callback or by logging a refusal and
 * closing it, and done_ keeps whichever comes second from acting.
 */
#include "lines/connection_source.h"

#include "core/ip_network.h"
#include "lines/proxy_header.h"

#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>

namespace board::lines {

namespace {

class HeaderRead : public std::enable_shared_from_this<HeaderRead> {
  public:
    HeaderRead(boost::asio::ip::tcp::socket socket, std::string peer, RefusalLog& refusals,
               const char* front_end, Proxied then)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), peer_(std::move(peer)),
          refusals_(refusals), front_end_(front_end), then_(std::move(then)) {}

    void start() {
        timer_.expires_after(PROXY_HEADER_TIME);
        timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            // A cancelled wait brings an error and is ignored. An expiry already queued when the
            // header completed brings none, and refuse() then stops at done_.
            if (!ec) self->refuse("no PROXY header in time");
        });
        step();
    }

  private:
    void step() {
        const ProxyHeader header = parse_proxy_header(bytes_);
        if (header.state == ProxyParse::invalid) return refuse("no valid PROXY header");
        if (header.state == ProxyParse::complete) {
            done_ = true;
            timer_.cancel();
            // A valid header may name no source; the caller then goes by the proxy's own address.
            return then_(std::move(socket_), header.source.value_or(peer_));
        }
        const std::size_t at = bytes_.size();
        // Grows by just what the parser lacks: with 16 bytes held and 12 wanted, the read fills
        // bytes 16 to 27, and all 28 are parsed again.
        bytes_.resize(at + header.more);
        boost::asio::async_read(
            socket_, boost::asio::buffer(bytes_.data() + at, header.more),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                if (self->done_) return;
                if (ec) return self->refuse("gone before its PROXY header");
                self->step();
            });
    }

    void refuse(const char* why) {
        if (done_) return;
        done_ = true;
        refusals_.refused(peer_, front_end_, why);
        timer_.cancel();
        boost::system::error_code ec;
        // Closing ends a read still pending with an error; its handler sees done_ and lets go of
        // its reference.
        socket_.close(ec);
    }

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    std::string peer_;
    RefusalLog& refusals_;
    const char* front_end_;
    Proxied then_;
    std::string bytes_;
    bool done_ = false;
};

}  // namespace

std::string peer_address(const boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    return ec ? std::string("unknown") : endpoint.address().to_string();
}

bool from_trusted_proxy(const boost::asio::ip::tcp::socket& socket,
                        const config::Settings& settings) {
    return in_networks(settings.trusted_proxies, peer_address(socket));
}

void read_proxy_header(boost::asio::ip::tcp::socket socket, const config::Settings& settings,
                       RefusalLog& refusals, const char* front_end, Proxied then) {
    std::string peer = peer_address(socket);
    if (!in_networks(settings.trusted_proxies, peer)) {
        refusals.refused(peer, front_end, "not a trusted proxy");
        boost::system::error_code ec;
        socket.close(ec);
        return;
    }
    std::make_shared<HeaderRead>(std::move(socket), std::move(peer), refusals, front_end,
                                 std::move(then))
        ->start();
}

}  // namespace board::lines

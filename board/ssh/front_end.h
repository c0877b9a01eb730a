// The SSH front end: a second way in to the same lines, sessions and guards
// as telnet. It listens on the board's addresses, lets in at most a few
// handshakes per caller's address at once, has each connection's key exchange
// done off the loop (KeyExchanges) and then hands the caller to an SshLine,
// whose bytes go to an I/O thread (SshTransport).
// With [ssh] proxy_protocol, each connection is a trusted proxy's and starts
// with a PROXY header, read before libssh takes the socket.
#pragma once

#include "lines/front_end.h"
#include "lines/hall.h"
#include "lines/listen.h"
#include "ssh/key_exchanges.h"

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct ssh_bind_struct;

namespace board::ssh {

// How the key exchanges are done: the board's program takes the defaults.
struct KeyExchangeOptions {
    int threads = 2;            // fixed; each works many key exchanges at once
    std::size_t at_once = 512;  // under way together; a connection past them is refused
    KeyExchanges::Step step;    // see KeyExchanges
};

class FrontEnd : public lines::FrontEnd {
  public:
    static constexpr int HANDSHAKES_PER_ADDRESS = 4;

    explicit FrontEnd(lines::FrontEndParts& parts, KeyExchangeOptions options = {});
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Loads (or makes) the host key in the data directory and listens; the
    // host key's fingerprint goes to the log.
    Status listen(const boost::asio::ip::address& address) override;
    unsigned short port() const override;
    void stop() override;

  private:
    // A connection in its key exchange, as the loop holds it.
    struct Arrival {
        std::string address;
        int line;  // its channel in the hall, held by a KeyExchangeSlot
        std::unique_ptr<lines::Hall::Ticket> ticket;
        std::function<void()> handshake_over;  // gives back its place among the handshakes
    };

    void accepted(boost::asio::ip::tcp::socket socket);
    void take(boost::asio::ip::tcp::socket socket, const std::string& address);
    // The key exchange of `id` is over: the caller goes on to log on, or the
    // connection is let go (its session is none).
    void exchanged(uint64_t id, Session session);
    // The board lets `id` go before its key exchange is over.
    void abandon(uint64_t id);

    lines::FrontEndParts& parts_;
    KeyExchangeOptions options_;
    lines::Listeners listeners_;
    ssh_bind_struct* bind_ = nullptr;
    std::map<uint64_t, Arrival> arriving_;
    uint64_t next_id_ = 0;
    // Handshakes under way, by address; shared with the lines, which may end
    // after the front end has stopped.
    std::shared_ptr<std::map<std::string, int>> handshakes_ =
        std::make_shared<std::map<std::string, int>>();
    bool stopped_ = false;
    KeyExchanges exchanges_;  // last: its threads end before the rest goes
};

}  // namespace board::ssh

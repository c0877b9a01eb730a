// The SSH front end: a second way in to the same lines, sessions and guards
// as telnet. It listens on the board's addresses, lets in at most a few
// handshakes per caller's address at once, and hands each caller to an
// SshLine. With [ssh] proxy_protocol, each connection is a trusted proxy's
// and starts with a PROXY header, read before libssh takes the socket.
#pragma once

#include "lines/front_end.h"
#include "lines/listen.h"

#include <boost/asio/ip/tcp.hpp>

#include <map>
#include <memory>
#include <string>

struct ssh_bind_struct;

namespace board::ssh {

class FrontEnd : public lines::FrontEnd {
  public:
    static constexpr int HANDSHAKES_PER_ADDRESS = 4;

    explicit FrontEnd(lines::FrontEndParts& parts);
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Loads (or makes) the host key in the data directory and listens; the
    // host key's fingerprint goes to the log.
    Status listen(const boost::asio::ip::address& address) override;
    unsigned short port() const override;
    void stop() override;

  private:
    void accepted(boost::asio::ip::tcp::socket socket);
    void take(boost::asio::ip::tcp::socket socket, const std::string& address);

    lines::FrontEndParts& parts_;
    lines::Listeners listeners_;
    ssh_bind_struct* bind_ = nullptr;
    // Handshakes under way, by address; shared with the lines, which may end
    // after the front end has stopped.
    std::shared_ptr<std::map<std::string, int>> handshakes_ =
        std::make_shared<std::map<std::string, int>>();
    bool stopped_ = false;
};

}  // namespace board::ssh

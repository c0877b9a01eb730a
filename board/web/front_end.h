// The web front end: an HTTP listener (Boost.Beast, on the board's event
// loop) that serves the terminal page, the status page and their files, and
// takes callers on a WebSocket at /ws as a third way in to the same lines,
// sessions and guards as telnet and SSH. HTTPS when board.toml names a
// certificate and key.
#pragma once

#include "lines/front_end.h"

#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace board::web {

struct Shared;

class FrontEnd : public lines::FrontEnd {
  public:
    explicit FrontEnd(lines::FrontEndParts& parts);
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Reads the terminal's files and the TLS files (relative to the data
    // directory), then listens.
    Status listen(const boost::asio::ip::address& address) override;
    unsigned short port() const override;
    bool tls() const;
    // Stops accepting and ends the requests under way; the callers' lines
    // are the server's to close.
    void stop() override;

  private:
    void accept();

    boost::asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace board::web

// The web front end: an HTTP listener (Boost.Beast, on the I/O threads: no
// request waits for the board's thread but a call's line) that serves the terminal page, the status
// page and their files, and takes callers on a WebSocket at /ws as a third way in to the same
// lines, sessions and guards as telnet and SSH. HTTPS when board.toml names a certificate and key.
// It listens on each of the board's addresses; behind a trusted reverse proxy, a request's caller
// is the one the proxy names.
#pragma once

#include "lines/front_end.h"
#include "lines/listen.h"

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
    // The pages' copy of the settings, taken again.
    void settings_changed() override;

  private:
    Status prepare();  // the pages' files and TLS, once
    void accepted(boost::asio::ip::tcp::socket socket);

    std::shared_ptr<Shared> shared_;
    boost::asio::io_context& accepting_;  // an I/O thread's loop (the board's without them)
    lines::Listeners listeners_;
    unsigned short port_ = 0;  // as bound
    bool prepared_ = false;
};

}  // namespace board::web

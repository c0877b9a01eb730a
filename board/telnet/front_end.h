// The telnet front end: listens at the board's telnet port, on each of the
// board's addresses, and hands each caller a free line, or tells it that all
// lines are busy. With proxy_protocol, each connection is a trusted proxy's
// and starts with a PROXY header naming the caller.
#pragma once

#include "lines/front_end.h"
#include "lines/listen.h"

#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace board::telnet {

class FrontEnd : public lines::FrontEnd {
  public:
    explicit FrontEnd(lines::FrontEndParts& parts);
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    Status listen(const boost::asio::ip::address& address) override;
    unsigned short port() const override;
    void stop() override;

  private:
    void accepted(boost::asio::ip::tcp::socket socket);
    void take(boost::asio::ip::tcp::socket socket, std::string address);

    lines::FrontEndParts& parts_;
    lines::Listeners listeners_;
    bool stopped_ = false;
};

}  // namespace board::telnet

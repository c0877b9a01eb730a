// The telnet front end: listens at the board's telnet port and hands each
// caller a free line, or tells it that all lines are busy.
#pragma once

#include "lines/front_end.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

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
    void accept();
    void take(boost::asio::ip::tcp::socket socket);

    lines::FrontEndParts& parts_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer accept_pause_;
    bool stopped_ = false;
};

}  // namespace board::telnet

// Where connections wait until their caller has logged on: at most a few
// from one place (an IPv4 address, or an IPv6 /64, which one host may hold
// whole), whichever front end they came by, so that one host cannot fill the
// board's lines with connections that never log on.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace board::lines {

class Hall {
  public:
    // A place in the hall, given back when it is let go.
    class Ticket {
      public:
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

      private:
        friend class Hall;
        Ticket(std::weak_ptr<std::map<std::string, int>> counts, std::string place);
        std::weak_ptr<std::map<std::string, int>> counts_;
        std::string place_;
    };

    // What a connection refused for its place is told, where it can be told.
    static constexpr const char* REFUSED =
        "Too many calls from your address are logging on. Please call again later.";

    explicit Hall(const int& per_place) : per_place_(per_place) {}

    // A place for a connection from `address`, or none when that place has
    // its share already. The ticket may outlive the hall.
    std::unique_ptr<Ticket> enter(const std::string& address);
    // Connections waiting from `address`'s place.
    int waiting(const std::string& address) const;

    // "192.0.2.7" for an IPv4 address, "2001:db8:1:2::/64" for an IPv6 one
    // (an IPv4 address mapped into IPv6 counts as itself).
    static std::string place_of(const std::string& address);

  private:
    const int& per_place_;  // board.toml's, changed in place at a reload
    std::shared_ptr<std::map<std::string, int>> counts_ =
        std::make_shared<std::map<std::string, int>>();
};

}  // namespace board::lines

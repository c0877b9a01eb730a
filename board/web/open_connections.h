// The web's HTTP connections under way, not yet a call: counted from
// everywhere and by address, so that one address (or everyone) cannot hold
// more than its share. Shared by the I/O threads that serve them, under a
// lock of its own, taken as a connection opens, names its caller or closes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace board::web {

class OpenConnections {
  public:
    static constexpr int PER_ADDRESS = 16;  // requests under way from one address
    static constexpr int AT_ALL = 512;      // and from everywhere

    // One connection's count, given back when it goes.
    class Counted {
      public:
        ~Counted();
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        // Counts the connection under `address` (its caller, as a trusted
        // proxy names it) instead of the one before; false, counted under
        // none, when that address has its share already.
        bool as(const std::string& address);

      private:
        friend class OpenConnections;
        struct State;
        explicit Counted(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void uncount();
        std::shared_ptr<State> state_;
        std::optional<std::string> address_;
    };

    OpenConnections();
    // A count for a new connection from `peer`, under its address unless
    // `proxied` (a trusted proxy's requests are counted by the callers they
    // name); none when there are too many already.
    std::unique_ptr<Counted> open(const std::string& peer, bool proxied);

  private:
    std::shared_ptr<Counted::State> state_;
};

}  // namespace board::web

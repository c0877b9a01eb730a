// The state of every telnet option on both sides of the connection, kept with
// the Q method of RFC 1143 so that option negotiation always terminates: a
// request is only sent when it changes something, a reply that only confirms
// the current state is never answered, and a change of mind while a request is
// outstanding is queued instead of sent.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace board::telnet {

// Which end of the connection an option is enabled on. `local` options are
// the board's (it sends WILL/WONT, the client DO/DONT); `remote` options are
// the client's.
enum class Side : std::uint8_t { local, remote };

// What a negotiation step did to the option's enabled state.
enum class Change : std::uint8_t { none, enabled, disabled };

class OptionTable {
  public:
    // Options the board accepts on each side; every other option is refused.
    OptionTable(std::initializer_list<std::uint8_t> local_allowed,
                std::initializer_list<std::uint8_t> remote_allowed);

    // Handles a received WILL, WONT, DO or DONT; the reply, if any, is
    // appended to `out` as IAC <verb> <option>.
    Change receive(std::uint8_t verb, std::uint8_t option, std::string& out);

    // Asks for an option to be enabled or disabled on one side. Enabling an
    // option that is not allowed on that side does nothing.
    Change request(Side side, std::uint8_t option, bool enable, std::string& out);

    bool enabled(Side side, std::uint8_t option) const;

  private:
    enum class State : std::uint8_t { no, yes, want_no, want_yes };
    struct Entry {
        State state = State::no;
        bool queued_opposite = false;  // the opposite request waits for the pending reply
        bool allowed = false;
    };
    using Half = std::array<Entry, 256>;

    Half& half(Side side) { return side == Side::local ? local_ : remote_; }
    const Half& half(Side side) const { return side == Side::local ? local_ : remote_; }

    Half local_{};
    Half remote_{};
};

}  // namespace board::telnet

// The telnet protocol of one connection (RFC 854/855 and the options the board
// uses). Pure code: the board feeds it the bytes it reads, in any chunking, and
// sends what take_output() returns.
//
// At connect the board offers WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY and
// asks DO SUPPRESS-GO-AHEAD, DO BINARY, DO NAWS, DO TERMINAL-TYPE; every other
// option is refused. Sub-negotiations longer than max_subnegotiation bytes are
// dropped whole. IAC NOP, GA, DM, BRK, IP, AO, EC and EL are ignored; AYT is
// answered with a short visible line, at most once per receive() call.
#pragma once

#include "telnet/option_table.h"
#include "telnet/subnegotiation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board::telnet {

// Things the board may want to react to, reported once per change.
enum class Event : std::uint8_t {
    window_size_changed,
    terminal_type_changed,
    echo_changed,    // the client agreed to, or stopped, the board echoing
    binary_changed,  // binary mode changed in either direction
};

class Protocol {
  public:
    // Longest sub-negotiation kept, counting its option byte.
    static constexpr std::size_t max_subnegotiation = 256;
    // Sent back for IAC AYT.
    static constexpr std::string_view ayt_reply = "\r\n[Yes]\r\n";

    // Queues the opening offers; send take_output() first thing.
    Protocol();

    // Takes bytes read from the connection and returns the application data
    // in them. Replies are queued for take_output().
    std::string receive(std::string_view bytes);

    // The bytes to send to the client (negotiation replies); empties the queue.
    std::string take_output();
    bool has_output() const { return !out_.empty(); }

    // A pending event, if any, in the order of the enum. Each kind is pending
    // at most once, however often it happened since the last poll.
    std::optional<Event> poll_event();

    // 80 x 24 until the client reports a believable size.
    WindowSize window_size() const { return size_; }
    // Empty until the client reports one.
    const std::string& terminal_type() const { return terminal_type_; }
    // The client sends binary data (it said WILL BINARY).
    bool binary_in() const;
    // The board sends binary data (the client said DO BINARY).
    bool binary_out() const;
    // The client lets the board echo (it said DO ECHO). When false the
    // client echoes locally and the board should not echo typed text.
    bool echoing() const;

    // `text` encoded for this connection's current output mode.
    std::string encode(std::string_view text) const;

  private:
    enum class State : std::uint8_t { data, iac, option, sb, sb_iac };

    void command(std::uint8_t c);
    void negotiate(std::uint8_t verb, std::uint8_t option);
    void begin_subnegotiation();
    void sub_byte(std::uint8_t b);
    void end_subnegotiation();
    void raise(Event e) { events_ |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(e)); }

    OptionTable options_;
    State state_ = State::data;
    std::uint8_t verb_ = 0;
    std::array<char, max_subnegotiation> sub_{};
    std::size_t sub_len_ = 0;
    bool sub_overflow_ = false;
    bool ayt_answered_ = false;
    std::string out_;
    WindowSize size_;
    std::string terminal_type_;
    std::uint8_t events_ = 0;
};

}  // namespace board::telnet

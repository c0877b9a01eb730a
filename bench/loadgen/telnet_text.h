// The text of a telnet stream: negotiation (IAC ...) removed, IAC IAC kept as
// one 0xFF byte. A raw client answers no option, which the board allows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace loadgen {

class TelnetText {
  public:
    // Appends the text among `bytes` to `out`; a sequence may span calls.
    void feed(std::string_view bytes, std::string& out);

  private:
    enum class State : std::uint8_t { text, iac, option, sub, sub_iac };
    State state_ = State::text;
};

}  // namespace loadgen

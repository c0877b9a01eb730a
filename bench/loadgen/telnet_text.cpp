/*
 * Strips telnet commands from a byte stream with a state machine fed one byte at a time. The state
 * outlives the call, so a sequence cut between two reads resumes at the next feed; one object must
 * therefore get one connection's bytes, in order.
 */
#include "telnet_text.h"

namespace loadgen {

namespace {
constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;
}

void TelnetText::feed(std::string_view bytes, std::string& out) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (state_) {
        case State::text:
            if (c == IAC)
                state_ = State::iac;
            else
                out += ch;
            break;
        case State::iac:
            if (c == IAC) {
                out += ch;
                state_ = State::text;
            } else if (c == SB) {
                state_ = State::sub;
            } else if (c >= WILL && c <= DONT) {
                // These four commands carry one more byte, the option, which is dropped too.
                state_ = State::option;
            } else {
                state_ = State::text;  // a two-byte command
            }
            break;
        case State::option:
            state_ = State::text;
            break;
        case State::sub:
            if (c == IAC) state_ = State::sub_iac;
            break;
        case State::sub_iac:
            // Only IAC SE ends the block; a doubled IAC inside it is data and stays dropped.
            state_ = c == SE ? State::text : State::sub;
            break;
        }
    }
}

}  // namespace loadgen

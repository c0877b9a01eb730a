/*
 * Splits the incoming byte stream into application data, which is returned, and telnet commands,
 * which are acted on. The parser state is a member, so a command cut off by the end of one read
 * resumes with the next. Option verbs go through the option table, whose replies join the output
 * queue; finished sub-negotiations update the window size or terminal type. Changes worth knowing
 * become bits in a small event set. After each receive() the owner should therefore send
 * take_output() and poll the events until none is left.
 */
#include "telnet/protocol.h"

#include "telnet/codes.h"
#include "telnet/encode.h"

namespace board::telnet {

// ECHO is missing from the second list, so a client offering to echo is answered DONT. The
// requests only start negotiation: echoing() and the binary modes stay false until the client
// agrees.
Protocol::Protocol()
    : options_({opt::ECHO, opt::SGA, opt::BINARY},
               {opt::SGA, opt::BINARY, opt::NAWS, opt::TERMINAL_TYPE}) {
    options_.request(Side::local, opt::ECHO, true, out_);
    options_.request(Side::local, opt::SGA, true, out_);
    options_.request(Side::remote, opt::SGA, true, out_);
    options_.request(Side::local, opt::BINARY, true, out_);
    options_.request(Side::remote, opt::BINARY, true, out_);
    options_.request(Side::remote, opt::NAWS, true, out_);
    options_.request(Side::remote, opt::TERMINAL_TYPE, true, out_);
}

std::string Protocol::receive(std::string_view bytes) {
    std::string data;
    data.reserve(bytes.size());
    ayt_answered_ = false;
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        switch (state_) {
        case State::data:
            if (b == cmd::IAC)
                state_ = State::iac;
            else
                data.push_back(ch);
            break;
        case State::iac:
            // Set before command() runs, because that may move on to `option` or `sb`; the other
            // commands are complete and fall back to data.
            state_ = State::data;
            if (b == cmd::IAC)
                data.push_back(ch);
            else
                command(b);
            break;
        case State::option:
            state_ = State::data;
            negotiate(verb_, b);
            break;
        case State::sb:
            if (b == cmd::IAC)
                state_ = State::sb_iac;
            else
                sub_byte(b);
            break;
        case State::sb_iac:
            // A doubled IAC is one data byte here too: a window width of 255 arrives as 00 FF FF
            // and is stored as 00 FF.
            if (b == cmd::IAC) {
                state_ = State::sb;
                sub_byte(b);
            } else if (b == cmd::SE) {
                state_ = State::data;
                end_subnegotiation();
            } else {
                // An unterminated sub-negotiation: drop it and take the
                // command as if it stood alone.
                state_ = State::data;
                command(b);
            }
            break;
        }
    }
    return data;
}

void Protocol::command(std::uint8_t c) {
    // WILL, WONT, DO and DONT are the consecutive values 251 to 254. The option number is the next
    // byte, perhaps in a later read, so the verb is kept.
    if (c >= cmd::WILL && c <= cmd::DONT) {
        verb_ = c;
        state_ = State::option;
    } else if (c == cmd::SB) {
        begin_subnegotiation();
    } else if (c == cmd::AYT && !ayt_answered_) {
        ayt_answered_ = true;
        out_ += ayt_reply;
    }
    // NOP, DM, BRK, IP, AO, EC, EL, GA, a stray SE and undefined codes: nothing to do.
}

void Protocol::negotiate(std::uint8_t verb, std::uint8_t option) {
    const Change change = options_.receive(verb, option, out_);
    // Replies are already queued by now; a refusal or a mere confirmation raises no event.
    if (change == Change::none) return;
    if (option == opt::ECHO) raise(Event::echo_changed);
    if (option == opt::BINARY) raise(Event::binary_changed);
    if (option == opt::TERMINAL_TYPE && change == Change::enabled) {
        out_ += "\xFF\xFA\x18\x01\xFF\xF0";  // IAC SB TERMINAL-TYPE SEND IAC SE
    }
}

void Protocol::begin_subnegotiation() {
    state_ = State::sb;
    sub_len_ = 0;
    sub_overflow_ = false;
}

void Protocol::sub_byte(std::uint8_t b) {
    // 256 bytes fit; the 257th sets the flag, and the rest is still consumed up to IAC SE so that
    // it does not leak into the data.
    if (sub_len_ == sub_.size()) {
        sub_overflow_ = true;
        return;
    }
    sub_[sub_len_++] = static_cast<char>(b);
}

void Protocol::end_subnegotiation() {
    // An empty sub-negotiation has no option byte to read, and its payload length would wrap below
    // zero.
    if (sub_overflow_ || sub_len_ == 0) return;
    const auto option = static_cast<std::uint8_t>(sub_[0]);
    const std::string_view payload(sub_.data() + 1, sub_len_ - 1);
    // Reports count only while the client's side of the option is agreed; an unasked one is
    // ignored.
    if (option == opt::NAWS && options_.enabled(Side::remote, opt::NAWS)) {
        const WindowSize size = apply_naws(payload, size_);
        // Repeating the current size raises no event.
        if (size != size_) {
            size_ = size;
            raise(Event::window_size_changed);
        }
    } else if (option == opt::TERMINAL_TYPE && options_.enabled(Side::remote, opt::TERMINAL_TYPE)) {
        if (auto type = parse_terminal_type(payload); type && *type != terminal_type_) {
            terminal_type_ = std::move(*type);
            raise(Event::terminal_type_changed);
        }
    }
}

std::string Protocol::take_output() {
    std::string out;
    out.swap(out_);
    return out;
}

std::optional<Event> Protocol::poll_event() {
    // Bit numbers are the enum values, so the lowest pending kind comes out first. With bits 0 and
    // 2 set, the calls give window_size_changed, echo_changed, then nothing.
    for (unsigned i = 0; i < 8; ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << i);
        if (events_ & bit) {
            events_ = static_cast<std::uint8_t>(events_ & ~bit);
            return static_cast<Event>(i);
        }
    }
    return std::nullopt;
}

bool Protocol::binary_in() const {
    return options_.enabled(Side::remote, opt::BINARY);
}
bool Protocol::binary_out() const {
    return options_.enabled(Side::local, opt::BINARY);
}
bool Protocol::echoing() const {
    return options_.enabled(Side::local, opt::ECHO);
}

std::string Protocol::encode(std::string_view text) const {
    // The mode is read at each call and can change with any receive(), so text should be encoded
    // when it is about to be sent.
    return telnet::encode(text, binary_out());
}

}  // namespace board::telnet

/*
 * Runs one small state machine per option and side, 256 entries for each side. Received verbs and
 * the board's own requests both move an entry between off, on and the two waiting states, and
 * append any bytes to send to the caller's string. Both report a change only when the entry enters
 * or leaves the plain "yes" state, so an option being negotiated counts as off. The caller must
 * send the appended bytes, since a waiting state ends only when the peer replies.
 */
#include "telnet/option_table.h"

#include "telnet/codes.h"

namespace board::telnet {

namespace {

// The verb that enables (or disables) an option on `side` when sent by the board.
std::uint8_t verb_for(Side side, bool enable) {
    if (side == Side::local) return enable ? cmd::WILL : cmd::WONT;
    return enable ? cmd::DO : cmd::DONT;
}

void send(std::string& out, std::uint8_t verb, std::uint8_t option) {
    out.push_back(static_cast<char>(cmd::IAC));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

Change compare(bool before, bool after) {
    if (before == after) return Change::none;
    return after ? Change::enabled : Change::disabled;
}

}  // namespace

OptionTable::OptionTable(std::initializer_list<std::uint8_t> local_allowed,
                         std::initializer_list<std::uint8_t> remote_allowed) {
    for (std::uint8_t option : local_allowed)
        local_[option].allowed = true;
    for (std::uint8_t option : remote_allowed)
        remote_[option].allowed = true;
}

Change OptionTable::receive(std::uint8_t verb, std::uint8_t option, std::string& out) {
    const bool about_peer = verb == cmd::WILL || verb == cmd::WONT;
    // WILL and WONT speak of the sender's own side, DO and DONT of ours. A received DO ECHO
    // therefore looks up the local entry, and the answer is WILL or WONT.
    const Side side = about_peer ? Side::remote : Side::local;
    const bool positive = verb == cmd::WILL || verb == cmd::DO;
    Entry& e = half(side)[option];
    const bool before = e.state == State::yes;

    if (positive) {
        switch (e.state) {
        case State::no:
            if (e.allowed) {
                e.state = State::yes;
                send(out, verb_for(side, true), option);
            } else {
                // The state stays `no`, so a repeated offer is refused again.
                send(out, verb_for(side, false), option);
            }
            break;
        case State::yes:
            break;  // already enabled: confirming again would loop
        case State::want_no:
            // Our disable request answered by an enable: take the peer's word.
            e.state = e.queued_opposite ? State::yes : State::no;
            e.queued_opposite = false;
            break;
        case State::want_yes:
            // The peer agreed to an enable the board has since given up. The disable goes out now
            // and the option never counts as enabled: want_yes to want_no compares as no change.
            if (e.queued_opposite) {
                e.state = State::want_no;
                e.queued_opposite = false;
                send(out, verb_for(side, false), option);
            } else {
                e.state = State::yes;
            }
            break;
        }
    } else {
        switch (e.state) {
        case State::no:
            break;  // already disabled
        case State::yes:
            e.state = State::no;
            send(out, verb_for(side, false), option);
            break;
        case State::want_no:
            // The disable is confirmed, so an enable queued meanwhile can now be sent; it needs a
            // reply of its own.
            if (e.queued_opposite) {
                e.state = State::want_yes;
                e.queued_opposite = false;
                send(out, verb_for(side, true), option);
            } else {
                e.state = State::no;
            }
            break;
        case State::want_yes:
            // The peer refused. A queued disable is thereby met as well, so it is cleared without
            // sending anything.
            e.state = State::no;
            e.queued_opposite = false;
            break;
        }
    }
    return compare(before, e.state == State::yes);
}

Change OptionTable::request(Side side, std::uint8_t option, bool enable, std::string& out) {
    Entry& e = half(side)[option];
    const bool before = e.state == State::yes;
    // Only enabling is checked; a disable request for an option that is not allowed finds it in
    // `no` and sends nothing.
    if (enable && !e.allowed) return Change::none;

    switch (e.state) {
    case State::no:
        if (enable) {
            e.state = State::want_yes;
            send(out, verb_for(side, true), option);
        }
        break;
    case State::yes:
        if (!enable) {
            e.state = State::want_no;
            send(out, verb_for(side, false), option);
        }
        break;
    case State::want_no:
        // A disable request is outstanding; enabling waits for its reply.
        e.queued_opposite = enable;
        break;
    case State::want_yes:
        // The latest wish wins. Enable, disable, enable while the first reply is outstanding sets
        // the flag and clears it again, so only the first request is sent.
        e.queued_opposite = !enable;
        break;
    }
    // Disabling an enabled option is reported here at once, without waiting for the reply;
    // enabling is reported later by receive().
    return compare(before, e.state == State::yes);
}

bool OptionTable::enabled(Side side, std::uint8_t option) const {
    return half(side)[option].state == State::yes;
}

}  // namespace board::telnet

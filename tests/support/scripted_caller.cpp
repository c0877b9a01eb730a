/*
 * Plays one telnet caller on a thread of its own. run() waits at the Switchboard for a board newer
 * than the last one this caller lost, repeats session() until a line breaks, then reports the
 * loss. The counters are atomic and the faults sit behind a mutex, so the test can read them while
 * the thread runs.
 */
#include "scripted_caller.h"

#include "telnet_client.h"

namespace crash {

namespace {

// A small generator of the caller's own: how many entries, when to look.
unsigned next(unsigned& state) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fffu;
}

}  // namespace

ScriptedCaller::ScriptedCaller(int index, std::string user_id, std::string password, int port,
                               Switchboard& board, unsigned seed, int timeout_ms)
    : index_(index), user_id_(std::move(user_id)), password_(std::move(password)), port_(port),
      board_(board), seed_(seed), timeout_ms_(timeout_ms) {}

ScriptedCaller::~ScriptedCaller() {
    // run() ends only after the switchboard's finish(), so without that call this blocks.
    join();
}

void ScriptedCaller::start() {
    thread_ = std::thread([this] { run(); });
}

void ScriptedCaller::join() {
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> ScriptedCaller::faults() const {
    std::lock_guard lock(faults_mutex_);
    return faults_;
}

void ScriptedCaller::run() {
    // Carried through all sessions and boards, so sessions differ from each other but follow from
    // the seed.
    unsigned random = seed_;
    int epoch = 0;
    while (board_.wait_for_board(index_, epoch)) {
        while (session(epoch, random)) {
        }
        board_.lost(index_, epoch);
    }
}

bool ScriptedCaller::session(int epoch, unsigned& random) {
    testing_support::TelnetClient line{std::chrono::milliseconds(timeout_ms_)};
    bool asked = false;  // an entry was asked for and not confirmed yet
    std::string step = "connect";
    // An unanswered entry is in doubt however the line went, but the loss is a fault only while
    // this epoch still serves.
    auto lost = [&] {
        if (asked) ++in_doubt_;
        if (board_.serving(epoch)) {
            std::lock_guard lock(faults_mutex_);
            faults_.push_back(user_id_ + " lost the line at \"" + step +
                              "\" while the board ran; " + "last read: " + line.pending());
        }
        return false;
    };
    auto expect = [&](const char* send, const char* token) {
        step = send;
        return line.send_line(send) && line.expect(token);
    };
    // Each caller from a loopback address of its own, as callers of a real
    // board come from their own: the board bounds those from one address.
    line.set_source("127.2." + std::to_string(index_ / 250) + "." +
                    std::to_string(index_ % 250 + 1));
    if (!line.connect(port_)) return lost();
    ++sessions_;
    step = "logon";
    if (!line.expect("User-ID: ") || !expect(user_id_.c_str(), "Password: ") ||
        !expect(password_.c_str(), "Select: ") || !expect("1", "Command: "))
        return lost();
    const unsigned entries = 1 + next(random) % 8;
    for (unsigned i = 0; i < entries; ++i) {
        // Set before sending: the board may store the entry even when its answer never arrives.
        asked = true;
        if (!expect("E", "Your entry is in the draw")) return lost();
        asked = false;
        ++confirmed_;
        // The entry is already confirmed here, so a loss at this point leaves nothing in doubt.
        if (!expect("", "Command: ")) return lost();
        if (next(random) % 3 == 0 && !expect("S", "Command: ")) return lost();
    }
    if (!expect("X", "Select: ")) return lost();
    step = "log off";
    if (!line.send_line("X") || !line.closed_by_board()) return lost();
    return true;
}

}  // namespace crash

// Failed logons slow the guesser down and then shut it out. Each failure
// spaces the answers for that user-id and from that address further apart,
// and every guess waits in line behind the others for its user-id and its
// address, whatever connection or front end brought them: guesses sent side
// by side are answered as slowly as guesses sent one after another. Past a
// threshold, logons from the address, and to the user-id from that address,
// are refused for a while; a user-id is never shut out from everywhere, so a
// guesser cannot lock its owner out. A user-id that is nobody's counts the
// same as a real one, so the answers never tell which exist. Times are real
// milliseconds, whatever the calendar's speed.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace board::sessions {

class LogonThrottle {
  public:
    struct Keys {
        std::string user_id;  // as typed, any case; empty: the address alone (a sign-up's probe)
        std::string address;  // the caller's
    };
    // What one failure has just brought about.
    struct Locked {
        bool user_id = false;  // logons to the user-id from that address are refused
        bool address = false;  // logons from the address are refused
        // The user-id has had the threshold's failures from more than that
        // address: not refused, but its answers come slowly.
        bool slowed = false;
    };
    using Guess = uint64_t;

    LogonThrottle(int lockout_failures, int64_t lockout_ms);

    // Whether logons to the user-id from the address, or any from the
    // address, are refused now.
    bool locked(const Keys& keys, int64_t now_ms) const;
    // A guess joins the lines of its user-id and its address.
    Guess wait(const Keys& keys, int64_t now_ms);
    // When the guess may be checked: once it is first in both lines, no check
    // of either is under way, and the delay their failures earned has passed.
    // None while a guess ahead of it is still to be answered. A guess whose
    // logons are refused is due at once (to leave the line).
    std::optional<int64_t> turn(Guess guess, int64_t now_ms) const;
    void checking(Guess guess);  // its check begins; the lines wait for its answer
    // The answer to a guess, which leaves its lines: a right password clears
    // the user-id's failures (the address keeps its own), a wrong one counts
    // against the user-id, the address and the user-id from that address.
    Locked answered(Guess guess, bool right, int64_t now_ms);
    // The guess leaves its lines unanswered (refused unread, or the call ended).
    void withdraw(Guess guess);

    // The wait between answers after `failures` failures: a quarter second,
    // doubling with each, at most eight seconds.
    static constexpr int64_t MAX_DELAY_MS = 8000;
    static int64_t delay_ms(int failures);
    int lockout_failures() const { return lockout_failures_; }
    // New limits (a reload); counts so far are kept.
    void set_limits(int lockout_failures, int64_t lockout_ms) {
        lockout_failures_ = lockout_failures;
        lockout_ms_ = lockout_ms;
    }
    int64_t lockout_ms() const { return lockout_ms_; }

  private:
    struct Entry {
        int failures = 0;
        int64_t next_ms = 0;          // no check starts before this
        int64_t locked_until_ms = 0;  // refused before this (0: not locked)
        int64_t last_failure_ms = 0;
        std::deque<Guess> waiting;  // the line, first to be checked in front
        bool checking = false;      // the first one is being checked
    };
    struct Waiting {
        std::string user_id;  // folded; empty: none
        std::string address;
    };
    static constexpr std::size_t FIRST_SWEEP = 4096;
    struct Table : std::unordered_map<std::string, Entry> {
        std::size_t sweep_at = FIRST_SWEEP;  // the size at which old entries are swept out
    };
    // Whether the entry's counts are over: a lockout that has ended, or
    // failures a whole lockout time old.
    bool over(const Entry& e, int64_t now_ms) const;
    // The entry with its counts brought up to date.
    Entry& entry(Table& table, const std::string& key, int64_t now_ms);
    void forget_old(Table& table, int64_t now_ms);
    bool is_locked(const Table& table, const std::string& key, int64_t now_ms) const;
    bool fail(Entry& e, int64_t now_ms, bool may_lock);  // true when this failure locks
    static std::string pair_key(const Waiting& w) { return w.user_id + '\n' + w.address; }
    // The lines a guess waits in, each a table and its key there (an empty
    // key: no such line).
    using Line = std::pair<Table*, const std::string*>;
    std::array<Line, 2> lines_of(const Waiting& w) {
        return {Line{&user_ids_, &w.user_id}, Line{&addresses_, &w.address}};
    }
    std::array<std::pair<const Table*, const std::string*>, 2> lines_of(const Waiting& w) const {
        return {{{&user_ids_, &w.user_id}, {&addresses_, &w.address}}};
    }

    int lockout_failures_;
    int64_t lockout_ms_;
    Table user_ids_;
    Table addresses_;
    Table pairs_;  // a user-id from an address
    std::unordered_map<Guess, Waiting> guesses_;
    Guess last_guess_ = 0;
};

}  // namespace board::sessions

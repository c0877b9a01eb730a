// Failed logons slow the guesser down and then shut it out, per user-id and
// per address: each failure spaces the answers for that user-id and that
// address further apart, and past a threshold logons to the user-id or from
// the address are refused for a while. A user-id that is nobody's counts the
// same as a real one, so the answers never tell which exist. Times are on
// the board's clock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace board::sessions {

class LogonThrottle {
  public:
    struct Keys {
        std::string user_id;  // as typed, any case
        std::string address;  // the caller's
    };
    // What one failure has just shut out.
    struct Locked {
        bool user_id = false;
        bool address = false;
    };

    LogonThrottle(int lockout_failures, int64_t lockout_ms);

    // Whether logons to the user-id or from the address are refused now.
    bool locked(const Keys& keys, int64_t now_ms);
    // When a guess made now may be answered: after the answers before it,
    // each spaced by the delay its failures have earned.
    int64_t reserve(const Keys& keys, int64_t now_ms);
    // The answer to a guess: a right password clears the user-id's failures
    // (the address keeps its own), a wrong one counts against both.
    Locked answered(const Keys& keys, bool right, int64_t now_ms);

    // The wait between answers after `failures` failures: a quarter second,
    // doubling with each, at most eight seconds.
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
        int64_t next_ms = 0;          // no answer before this
        int64_t locked_until_ms = 0;  // refused before this (0: not locked)
        int64_t last_failure_ms = 0;
    };
    static constexpr std::size_t FIRST_SWEEP = 4096;
    struct Table : std::unordered_map<std::string, Entry> {
        std::size_t sweep_at = FIRST_SWEEP;  // the size at which old entries are swept out
    };
    // The entry brought up to date: a lockout that has ended, or failures
    // a whole lockout time old, are forgotten.
    Entry& entry(Table& table, const std::string& key, int64_t now_ms);
    void forget_old(Table& table, int64_t now_ms);
    bool fail(Entry& e, int64_t now_ms);  // true when this failure locks

    int lockout_failures_;
    int64_t lockout_ms_;
    Table user_ids_;
    Table addresses_;
};

}  // namespace board::sessions

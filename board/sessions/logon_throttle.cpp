/*
 * Decides when each password guess may be checked and when logons are refused. A guess goes
 * through wait(), turn(), checking() and then answered(), or leaves early by withdraw(). The
 * user-id and address tables hold both waiting lines and failure counts; the pair table only
 * counts towards a lockout. No timer clears old counts: entry() resets them when next used, and
 * the const queries ignore them through over().
 */
#include "sessions/logon_throttle.h"

#include <algorithm>
#include <cctype>

namespace board::sessions {

namespace {

std::string folded(const std::string& id) {
    std::string out(id);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

LogonThrottle::LogonThrottle(int lockout_failures, int64_t lockout_ms)
    : lockout_failures_(lockout_failures), lockout_ms_(lockout_ms) {}

// One failure gives 250 ms, three give 1000 and six give 8000, where it stays. Capping the shift
// at 6 keeps it defined however high the count goes.
int64_t LogonThrottle::delay_ms(int failures) {
    if (failures <= 0) return 0;
    return std::min<int64_t>(int64_t{250} << std::min(failures - 1, 6), MAX_DELAY_MS);
}

bool LogonThrottle::over(const Entry& e, int64_t now_ms) const {
    // During a lockout only its end matters, so failures that arrive meanwhile do not prolong it.
    if (e.locked_until_ms != 0) return now_ms >= e.locked_until_ms;
    return e.failures > 0 && now_ms - e.last_failure_ms >= lockout_ms_;
}

LogonThrottle::Entry& LogonThrottle::entry(Table& table, const std::string& key, int64_t now_ms) {
    if (table.size() >= table.sweep_at && table.find(key) == table.end()) {
        forget_old(table, now_ms);
        // What is left is live: the next sweep waits till the table has doubled.
        table.sweep_at = std::max(FIRST_SWEEP, 2 * table.size());
    }
    Entry& e = table[key];
    // Only the counts start afresh; the waiting line and the checking flag belong to guesses still
    // pending and must survive.
    if (over(e, now_ms)) {
        e.failures = 0;
        e.next_ms = 0;
        e.locked_until_ms = 0;
        e.last_failure_ms = 0;
    }
    return e;
}

void LogonThrottle::forget_old(Table& table, int64_t now_ms) {
    for (auto it = table.begin(); it != table.end();) {
        const Entry& e = it->second;
        // An entry with a line must stay, since turn(), checking() and withdraw() look it up with
        // at(), which throws on a missing key.
        const bool idle = e.waiting.empty() && now_ms >= e.next_ms;
        it = idle && (e.failures == 0 || over(e, now_ms)) ? table.erase(it) : std::next(it);
    }
}

bool LogonThrottle::is_locked(const Table& table, const std::string& key, int64_t now_ms) const {
    const auto it = table.find(key);
    return it != table.end() && it->second.locked_until_ms != 0 && !over(it->second, now_ms);
}

bool LogonThrottle::locked(const Keys& keys, int64_t now_ms) const {
    if (is_locked(addresses_, keys.address, now_ms)) return true;
    return !keys.user_id.empty() &&
           is_locked(pairs_, pair_key({folded(keys.user_id), keys.address}), now_ms);
}

// Numbers rise and a guess joins both lines in one call, so each line is in ascending order. The
// oldest pending guess is therefore first in both of its lines, and two guesses can never block
// each other.
LogonThrottle::Guess LogonThrottle::wait(const Keys& keys, int64_t now_ms) {
    const Guess guess = ++last_guess_;
    const Waiting& w = guesses_[guess] = Waiting{folded(keys.user_id), keys.address};
    if (!w.user_id.empty()) entry(user_ids_, w.user_id, now_ms).waiting.push_back(guess);
    entry(addresses_, w.address, now_ms).waiting.push_back(guess);
    return guess;
}

std::optional<int64_t> LogonThrottle::turn(Guess guess, int64_t now_ms) const {
    const auto it = guesses_.find(guess);
    if (it == guesses_.end()) return std::nullopt;
    const Waiting& w = it->second;
    if (locked({w.user_id, w.address}, now_ms)) return now_ms;
    int64_t at = now_ms;
    for (const auto& [table, key] : lines_of(w)) {
        if (key->empty()) continue;
        const Entry& e = table->at(*key);
        if (e.checking || e.waiting.front() != guess) return std::nullopt;
        // The later of the two times wins: with next_ms at 1500 for the user-id and 3000 for the
        // address, the guess is due at 3000.
        if (!over(e, now_ms)) at = std::max(at, e.next_ms);
    }
    return at;
}

void LogonThrottle::checking(Guess guess) {
    for (const auto& [table, key] : lines_of(guesses_.at(guess)))
        if (!key->empty()) table->at(*key).checking = true;
}

void LogonThrottle::withdraw(Guess guess) {
    const auto it = guesses_.find(guess);
    if (it == guesses_.end()) return;
    for (const auto& [table, key] : lines_of(it->second)) {
        if (key->empty()) continue;
        Entry& e = table->at(*key);
        // Only the front guess can be under check; one leaving from further back must not release
        // the line.
        if (!e.waiting.empty() && e.waiting.front() == guess) e.checking = false;
        e.waiting.erase(std::find(e.waiting.begin(), e.waiting.end(), guess));
    }
    guesses_.erase(it);
}

bool LogonThrottle::fail(Entry& e, int64_t now_ms, bool may_lock) {
    ++e.failures;
    e.last_failure_ms = now_ms;
    e.next_ms = std::max(e.next_ms, now_ms + delay_ms(e.failures));
    // An entry already locked returns false, so each lockout is reported once and its end is not
    // moved.
    if (!may_lock || e.locked_until_ms != 0 || e.failures < lockout_failures_) return false;
    e.locked_until_ms = now_ms + lockout_ms_;
    return true;
}

LogonThrottle::Locked LogonThrottle::answered(Guess guess, bool right, int64_t now_ms) {
    const auto it = guesses_.find(guess);
    if (it == guesses_.end()) return {};
    // A copy, because withdraw() erases the stored one.
    const Waiting w = it->second;
    withdraw(guess);
    Entry& from = entry(addresses_, w.address, now_ms);
    // The address pays for its failures whatever the answer.
    from.next_ms = std::max(from.next_ms, now_ms + delay_ms(from.failures));
    Locked locked;
    if (right) {
        if (w.user_id.empty()) return locked;
        Entry& id = entry(user_ids_, w.user_id, now_ms);
        id.failures = 0;
        id.next_ms = 0;
        id.last_failure_ms = 0;
        pairs_.erase(pair_key(w));
        return locked;
    }
    locked.address = fail(from, now_ms, true);
    if (w.user_id.empty()) return locked;
    locked.user_id = fail(entry(pairs_, pair_key(w), now_ms), now_ms, true);
    Entry& id = entry(user_ids_, w.user_id, now_ms);
    fail(id, now_ms, false);
    // With a threshold of 5, three failures from one address and two from another make the user-id
    // slowed. Five from a single address lock the pair on that same failure, and slowed stays
    // false.
    locked.slowed = id.failures == lockout_failures_ && !locked.user_id;
    return locked;
}

}  // namespace board::sessions

/*
 * Slows repeated failed logons and then locks them out, counting per folded user-id and per
 * address in two tables. reserve hands a guess its time slot; answered takes the result and raises
 * or clears the counts. Expired state goes when entry looks a key up, without a timer.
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

// Failures 1, 2 and 3 give 250, 500 and 1000 ms; from the sixth on it stays at 8000. Capping the
// shift at 6 keeps a large count from overflowing it.
int64_t LogonThrottle::delay_ms(int failures) {
    if (failures <= 0) return 0;
    return std::min<int64_t>(int64_t{250} << std::min(failures - 1, 6), 8000);
}

LogonThrottle::Entry& LogonThrottle::entry(Table& table, const std::string& key, int64_t now_ms) {
    if (table.size() >= table.sweep_at && table.find(key) == table.end()) {
        forget_old(table, now_ms);
        // What is left is live: the next sweep waits till the table has doubled.
        table.sweep_at = std::max(FIRST_SWEEP, 2 * table.size());
    }
    Entry& e = table[key];
    if (e.locked_until_ms != 0 && now_ms >= e.locked_until_ms) e = Entry{};
    // Without a lock, the count lapses once lockout_ms_ has passed since the last failure.
    if (e.locked_until_ms == 0 && e.failures > 0 && now_ms - e.last_failure_ms >= lockout_ms_)
        e = Entry{};
    return e;
}

void LogonThrottle::forget_old(Table& table, int64_t now_ms) {
    for (auto it = table.begin(); it != table.end();) {
        const Entry& e = it->second;
        const bool over = e.locked_until_ms != 0 ? now_ms >= e.locked_until_ms
                                                 : now_ms - e.last_failure_ms >= lockout_ms_;
        it = over && now_ms >= e.next_ms ? table.erase(it) : std::next(it);
    }
}

bool LogonThrottle::locked(const Keys& keys, int64_t now_ms) {
    return entry(user_ids_, folded(keys.user_id), now_ms).locked_until_ms != 0 ||
           entry(addresses_, keys.address, now_ms).locked_until_ms != 0;
}

int64_t LogonThrottle::reserve(const Keys& keys, int64_t now_ms) {
    Entry& id = entry(user_ids_, folded(keys.user_id), now_ms);
    Entry& from = entry(addresses_, keys.address, now_ms);
    // The later of both queues decides. With two failures on the user-id, two guesses made at 1000
    // get 1000 and 1500.
    const int64_t at = std::max({now_ms, id.next_ms, from.next_ms});
    id.next_ms = at + delay_ms(id.failures);
    from.next_ms = at + delay_ms(from.failures);
    return at;
}

bool LogonThrottle::fail(Entry& e, int64_t now_ms) {
    ++e.failures;
    e.last_failure_ms = now_ms;
    e.next_ms = std::max(e.next_ms, now_ms + delay_ms(e.failures));
    // Only the failure that starts a lock returns true; later ones neither report it again nor
    // prolong it.
    if (e.locked_until_ms != 0 || e.failures < lockout_failures_) return false;
    e.locked_until_ms = now_ms + lockout_ms_;
    // Guesses waiting their turn are refused when it comes; after the
    // lockout the next one is answered at once.
    e.next_ms = e.locked_until_ms;
    return true;
}

LogonThrottle::Locked LogonThrottle::answered(const Keys& keys, bool right, int64_t now_ms) {
    Entry& id = entry(user_ids_, folded(keys.user_id), now_ms);
    // A right password clears the user-id alone: the address keeps its failures, so one good
    // account cannot wipe out its guesses at others.
    if (right) {
        id = Entry{};
        return {};
    }
    Entry& from = entry(addresses_, keys.address, now_ms);
    Locked locked;
    locked.user_id = fail(id, now_ms);
    locked.address = fail(from, now_ms);
    return locked;
}

}  // namespace board::sessions

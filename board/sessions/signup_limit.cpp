/*
 * Keeps a sliding hour of sign-up times for each address. allowed() and signed_up() both go
 * through entry(), which drops the times that have aged out; refused() does not, so it belongs
 * right after an allowed() that said no.
 */
#include "sessions/signup_limit.h"

#include <algorithm>

namespace board::sessions {

SignUpLimit::Entry& SignUpLimit::entry(const std::string& address, int64_t now_ms) {
    auto drop_old = [now_ms](Entry& e) {
        while (!e.times.empty() && now_ms - e.times.front() >= WINDOW_MS)
            e.times.pop_front();
    };
    if (addresses_.size() >= sweep_at_ && addresses_.find(address) == addresses_.end()) {
        for (auto it = addresses_.begin(); it != addresses_.end();) {
            drop_old(it->second);
            it = it->second.times.empty() ? addresses_.erase(it) : std::next(it);
        }
        // What is left is live: the next sweep waits till the table has doubled.
        sweep_at_ = std::max(FIRST_SWEEP, 2 * addresses_.size());
    }
    Entry& e = addresses_[address];
    drop_old(e);
    // The next refusal is audited again only once the count has fallen: with a limit of 3, the
    // first refused try sets the flag and later ones stay quiet until a sign-up is an hour old.
    if (static_cast<int>(e.times.size()) < per_hour_) e.refusal_noted = false;
    return e;
}

bool SignUpLimit::allowed(const std::string& address, int64_t now_ms) {
    return static_cast<int>(entry(address, now_ms).times.size()) < per_hour_;
}

void SignUpLimit::signed_up(const std::string& address, int64_t now_ms) {
    entry(address, now_ms).times.push_back(now_ms);
}

bool SignUpLimit::refused(const std::string& address) {
    Entry& e = addresses_[address];
    if (e.refusal_noted) return false;
    e.refusal_noted = true;
    return true;
}

}  // namespace board::sessions

// Sign-ups allowed from one address within a real hour, so
// that one caller cannot fill the board (and the raffle) with accounts.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace board::sessions {

class SignUpLimit {
  public:
    static constexpr int64_t WINDOW_MS = 3'600'000;

    explicit SignUpLimit(int per_hour) : per_hour_(per_hour) {}

    // Whether the address may sign up once more now.
    bool allowed(const std::string& address, int64_t now_ms);
    void signed_up(const std::string& address, int64_t now_ms);
    // A refusal: true for the first one while the address stays at its
    // limit, the one to audit.
    bool refused(const std::string& address);
    int per_hour() const { return per_hour_; }
    void set_per_hour(int per_hour) { per_hour_ = per_hour; }  // a reload

  private:
    struct Entry {
        std::deque<int64_t> times;  // of the sign-ups within the window
        bool refusal_noted = false;
    };
    Entry& entry(const std::string& address, int64_t now_ms);

    static constexpr std::size_t FIRST_SWEEP = 4096;
    int per_hour_;
    std::unordered_map<std::string, Entry> addresses_;
    std::size_t sweep_at_ = FIRST_SWEEP;  // the size at which old addresses are swept out
};

}  // namespace board::sessions

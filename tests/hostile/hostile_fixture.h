// A fresh board for each case, served on a free port with two members, and
// the checks that follow every case: the board let go of every line, the
// record files hold what they held, its memory did not grow, and a normal
// caller is served at once.
#pragma once

#include "caller.h"
#include "hostile_board.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace hostile {

inline constexpr int kLines = 32;
inline constexpr int kLogonSlots = 512;  // board.toml's default

// Whether every connection `who` lists waits in the hall (its channel past
// the lines): strangers hold no line.
inline bool none_on_a_line(const std::string& who) {
    std::size_t at = 0;
    while (at < who.size()) {
        if (std::stoi(who.substr(at)) < kLines) return false;
        at = who.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
    }
    return true;
}

inline const std::string kAlice = "Alice";
inline const std::string kAlicePassword = "sesame-42";
inline const std::string kBob = "Bob";
inline const std::string kBobPassword = "rosebud-7";
// What a case may leave the board holding. ThreadSanitizer's shadow memory
// grows with what the board holds, so its build checks a looser bound; the
// plain and sanitizer builds check this one.
#ifdef HOSTILE_UNDER_TSAN
inline constexpr long kMemoryGrowthKib = 4 * 64 * 1024;
#else
inline constexpr long kMemoryGrowthKib = 64 * 1024;
#endif
// A logon counts in the caller's account, and so changes this file.
inline const std::set<std::string> kLogonChanges = {"BBSUSR.DAT"};

class HostileTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Settings of board.toml for the case, before the start.
    virtual void configure() {}

    // The checks after a case; `may_change` names record files the case
    // changes on purpose; the normal caller calls from `source`.
    void expect_board_unharmed(const std::set<std::string>& may_change = {},
                               const std::string& source = "127.0.0.1");
    // `who` through the control socket: its rows, below the header.
    std::string who();
    // Waits until `who` lists `lines` lines; false on time-out.
    bool wait_for_lines(std::size_t lines, std::chrono::milliseconds timeout = 10s);
    // Logs on and stays at the main menu.
    void log_on(Caller& c, const std::string& user, const std::string& password);
    CommandOutput command(const std::vector<std::string>& args, const std::string& input = "");
    // How much the board's resident memory grew since the start of the case.
    long memory_growth_kib() const { return board_.rss_kib() - memory_before_; }

    HostileBoard board_;

  private:
    std::map<std::string, std::string> dump_records();
    std::map<std::string, std::string> records_before_;
    long memory_before_ = 0;
};

}  // namespace hostile

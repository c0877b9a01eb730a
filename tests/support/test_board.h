// A board for tests: a temporary data directory, a virtual clock, N lines
// whose output is captured, and helpers to log callers on and feed them lines.
#pragma once

#include "host/board.h"
#include "repeatable_generator.h"
#include "store/settings.h"
#include "temp_dir.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct Caller {
    std::string user_id;
    int64_t credits = 1000;
    uint16_t days = 30;
    std::string keys = "USER";
};

// The module bound to the table of a board with no files, for tests of
// module code that uses host services (numbers, the generator) but no data.
// Its generator is the repeatable one.
class StandaloneHost {
  public:
    StandaloneHost();
    ~StandaloneHost();
    StandaloneHost(const StandaloneHost&) = delete;
    StandaloneHost& operator=(const StandaloneHost&) = delete;
    board::Board& board() { return *board_; }

  private:
    board::events::VirtualClock clock_;
    std::unique_ptr<board::Board> board_;
    std::unique_ptr<RepeatableGenerator> generator_;
};

// Replaces one slot of a board's table for the scope of a test: a recording
// audit, a failing service.
template <class Slot> class ReplacedSlot {
  public:
    ReplacedSlot(HostApi& api, Slot HostApi::*slot, Slot with)
        : api_(api), slot_(slot), old_(api.*slot) {
        api_.*slot_ = with;
    }
    ~ReplacedSlot() { api_.*slot_ = old_; }
    ReplacedSlot(const ReplacedSlot&) = delete;
    ReplacedSlot& operator=(const ReplacedSlot&) = delete;

  private:
    HostApi& api_;
    Slot HostApi::*slot_;
    Slot old_;
};

struct TestBoardOptions {
    int lines = 8;
    // Written as quendril.msg; the installation's file when empty.
    std::string message_source;
    // Where the data directory is made; memory-backed when empty.
    std::filesystem::path parent;
    // The repeatable generator, seeded at start_lumbola(), so draws are
    // known; false: the board's own.
    bool repeatable_draws = true;
};

class TestBoard {
  public:
    // Lumbola is not started until start_lumbola().
    explicit TestBoard(int lines = 8, const std::string& message_source = "")
        : TestBoard(TestBoardOptions{lines, message_source, {}, true}) {}
    explicit TestBoard(const TestBoardOptions& options);
    ~TestBoard();
    TestBoard(const TestBoard&) = delete;
    TestBoard& operator=(const TestBoard&) = delete;

    board::Board& board() { return *board_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    board::events::VirtualClock& clock() { return clock_; }

    void start_lumbola();
    // Shuts the board down and opens it again on the same files.
    void restart();

    void add_user(const Caller& caller);
    // Logs the caller on at `line`; the caller's logon output is captured.
    void logon(int line, const Caller& caller);
    void logoff(int line);
    void enter(int line);                             // into Lumbola, as its first line
    int16_t type(int line, const std::string& text);  // one input line

    // Everything the line received since the last call, and forget it.
    std::string take(int line);
    std::string peek(int line) const;
    void advance(int seconds);  // moves the clock and runs due timers
    std::vector<board::audit::Entry> audit_entries() const;
    std::vector<std::string> audit_details() const;
    std::vector<std::string> audit_summaries() const;

    AccountRecord account(const std::string& user_id);
    int64_t credits(const std::string& user_id);

    static std::string installation_messages();

  private:
    void open_board();

    TempDir dir_;
    board::events::VirtualClock clock_;
    int lines_;
    bool repeatable_draws_;
    std::unique_ptr<board::Board> board_;
    std::unique_ptr<RepeatableGenerator> generator_;
    std::map<int, std::string> output_;
    bool lumbola_ = false;
};

}  // namespace testing_support

namespace testing_support {

// Rewrites the stored settings record through fn and loads it into the live
// copy, as a reload by the module would.
void change_settings(TestBoard& t, const std::function<void(SettingsRecord&)>& fn);
// The first record of the settings file as it is stored now.
SettingsRecord stored_settings(TestBoard& t);

}  // namespace testing_support

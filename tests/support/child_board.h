// The board of one child process of a fault or boundary test: a data directory made from
// scratch, a virtual clock, Lumbola started, and the output of every line
// written straight to a file, so that what was delivered before the process
// stopped is known.
#pragma once

#include "host/board.h"
#include "repeatable_generator.h"
#include "store/settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

constexpr int64_t CHILD_START_CREDITS = 10000;  // Alice's and Bob's

// Writes the installation's message file and the definition file, the user
// file (Alice and Bob), the settings (entries after entries, no Quick
// Lumbola, then `change`) and the player file (Counter, then `entries`).
void prepare_data(const fs::path& dir, const std::function<void(SettingsRecord&)>& change,
                  const std::vector<std::string>& entries);

class ChildBoard {
  public:
    // Opens the board on `dir` and starts Lumbola; throws when it cannot.
    explicit ChildBoard(const fs::path& dir);
    ~ChildBoard();
    ChildBoard(const ChildBoard&) = delete;
    ChildBoard& operator=(const ChildBoard&) = delete;

    board::Board& board() { return *board_; }
    // Output delivered from now on goes to `file` (appended, unbuffered).
    void output_to(const fs::path& file);
    // Logs Alice on at line 0 and takes her into Lumbola, to its status.
    void alice_in_lumbola();

  private:
    board::events::VirtualClock clock_;
    int output_fd_ = -1;
    std::unique_ptr<board::Board> board_;
    // Every child draws the same winner from the same seed.
    std::unique_ptr<RepeatableGenerator> generator_;
};

}  // namespace testing_support

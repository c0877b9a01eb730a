// Which board the scripted callers may use. The test starts and kills boards;
// every start that serves is a new epoch. A caller that loses its line parks
// until a newer board serves, so the test knows when every caller has read
// all a killed board sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace crash {

class Switchboard {
  public:
    explicit Switchboard(int callers) : lost_(static_cast<std::size_t>(callers), 0) {}

    // The test: a board serves now; it is about to be killed.
    void opened();
    void closing();
    // The test: every caller has let go of the current board.
    bool wait_all_lost(std::chrono::seconds limit);
    void finish();

    // A caller: waits for a board newer than the one it lost, and names its
    // epoch; false when the run is over.
    bool wait_for_board(int caller, int& epoch);
    void lost(int caller, int epoch);
    // The board of `epoch` still serves (a line lost now is a fault).
    bool serving(int epoch);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int epoch_ = 0;
    bool up_ = false;
    bool finished_ = false;
    std::vector<int> lost_;  // per caller: the epoch of the board it lost last
};

}  // namespace crash

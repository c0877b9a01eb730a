// What a status page shows of the lines, as the board's thread last published
// it: taken after the turns that change it (a caller comes, logs on, logs off
// or goes), so that a page on another thread reads it without waiting for
// the board's turn.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace board::lines {

struct StatusSnapshot {
    int lines = 0;
    int lines_in_use = 0;               // held by a caller of any front end, logged on or not
    std::vector<std::string> user_ids;  // of the callers logged on, by line
};

class PublishedStatus {
  public:
    // Any thread: the last snapshot published (an empty one before the first).
    std::shared_ptr<const StatusSnapshot> current() const;
    // The board's thread.
    void publish(std::shared_ptr<const StatusSnapshot> snapshot);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const StatusSnapshot> snapshot_ = std::make_shared<const StatusSnapshot>();
};

}  // namespace board::lines

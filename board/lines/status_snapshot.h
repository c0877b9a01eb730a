// What a status page and `who` show of the lines, as the board's thread last
// published it: taken after the turns that change it (a caller comes, logs
// on, logs off, goes, or moves on the board), so that a page or the control
// socket on another thread reads it without waiting for the board's turn.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace board::lines {

// A connection as `who` lists it: one on a line or waiting in the hall.
struct OnLine {
    int channel = 0;
    bool logged_on = false;
    std::string user_id;  // once logged on
    int64_t since = 0;    // the logon, in seconds since the epoch
    std::string address;
    std::string front_end;  // "telnet", "ssh" or "web"
    std::string where;      // on the board
};

struct StatusSnapshot {
    int lines = 0;
    int lines_in_use = 0;               // held by a caller of any front end, logged on or not
    std::vector<std::string> user_ids;  // of the callers logged on, by line
    std::vector<OnLine> on_line;        // every connection, by channel, for `who`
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

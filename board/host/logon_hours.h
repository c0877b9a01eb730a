// The logons per hour of the last week, for the status page. The board's
// thread keeps them: read from board.db's logons when the board opens,
// counted at each logon inside its call, and shown after the commit once its
// flush is done; the page reads the snapshot and never the database, so a
// visitor costs the board no query however busy the week was.
#pragma once

#include "host/flushed_snapshots.h"

#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

namespace board::records {
class Store;
}

namespace board {

struct HourlyLogons {
    // (hour since the epoch, logons in it), hours ascending, none with 0.
    std::vector<std::pair<std::int64_t, int>> hours;

    // Logons per hour for `count` hours from `from` on (a whole hour), oldest
    // first.
    std::vector<int> per_hour(std::time_t from, int count) const;
};

class LogonHours {
  public:
    // Reads the counts board.db holds. Throws records::Error.
    void open(records::Store& store);

    // Inside the call that records a logon at `at`.
    void add(std::time_t at) { added_.push_back(at); }
    // As PublicRaffle's: after a commit whose flush is number `flush`, after
    // a rollback, and once flushes up to `flushed` are done.
    void after_commit(std::uint64_t flush);
    void after_rollback() { added_.clear(); }
    void release(std::uint64_t flushed) { unflushed_.release(flushed, published_); }

    const Published<HourlyLogons>& published() const { return published_; }

  private:
    HourlyLogons counts_;  // as committed
    std::vector<std::time_t> added_;
    Published<HourlyLogons> published_;
    Unflushed<HourlyLogons> unflushed_;
};

}  // namespace board

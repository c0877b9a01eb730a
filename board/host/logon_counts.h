// The logons per hour of the status page, counted in board.db through
// read-only connections of its own (WAL lets them read beside the board's
// writer): they touch nothing of the board's, so any thread may count,
// several at once. A connection is kept for the next count, none holding a
// read transaction meanwhile.
#pragma once

#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

struct sqlite3;

namespace board {

class LogonCounts {
  public:
    explicit LogonCounts(std::filesystem::path data_dir);
    ~LogonCounts();
    LogonCounts(const LogonCounts&) = delete;
    LogonCounts& operator=(const LogonCounts&) = delete;

    // Logons per hour for `hours` hours from `from` on (a whole hour), oldest
    // first, as committed; all 0 before the first logon. Throws
    // records::Error when board.db cannot be read.
    std::vector<int> per_hour(std::time_t from, int hours);

  private:
    sqlite3* take();  // a kept connection, or a new one
    void give_back(sqlite3* db);

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

}  // namespace board

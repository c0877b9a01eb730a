// Checkpoints of board.db off the event loop.
//
// SQLite's automatic checkpoint runs inside the commit that crosses its
// threshold, on the thread that commits: after a large call (a reset of the
// player file) that copies the whole WAL into the database and flushes it
// while every caller waits. A Checkpointer turns the automatic checkpoint of
// the store's connection off and runs passive checkpoints on a thread of its
// own, through a connection of its own, whenever a commit leaves the WAL at
// or past the threshold. A passive checkpoint never blocks the board's
// connection; the WAL is restarted from its start by the next commit after a
// complete checkpoint and cut back to the store's journal_size_limit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace board::records {

class Checkpointer {
  public:
    // WAL pages after which a checkpoint is due, as SQLite's default.
    static constexpr int DUE_PAGES = 1000;

    // Takes the checkpoints of `db` (whose main database is `path`) over.
    // Throws Error when the thread's connection cannot be opened.
    Checkpointer(sqlite3* db, const std::filesystem::path& path);
    // Gives the checkpoints back to `db` after the last one has finished.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Checkpoints completed so far (for tests and benchmarks).
    std::uint64_t completed() const;

  private:
    static int on_commit(void* self, sqlite3* db, const char* schema, int pages);
    void run();

    sqlite3* board_db_;
    sqlite3* own_db_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    std::uint64_t completed_ = 0;
    std::thread thread_;
};

}  // namespace board::records

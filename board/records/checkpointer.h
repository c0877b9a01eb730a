// Checkpoints of board.db off the event loop.
//
// SQLite's automatic checkpoint runs inside the commit that crosses its
// threshold, on the thread that commits: after a large call (a reset of the
// player file) that copies the whole WAL into the database and flushes it
// while every caller waits. A Checkpointer turns the automatic checkpoint of
// the store's connection off and runs passive checkpoints on a thread of its
// own, through a connection of its own, whenever a commit leaves the WAL at
// or past the threshold.
//
// The WAL is restarted from its start (and cut back to the store's
// journal_size_limit) only by a commit that finds every frame of it copied.
// While callers keep committing, the thread's checkpoint never sees the last
// frames: they came in while it copied. So after each of its checkpoints the
// board's own thread copies the rest at its next commit; that is only what
// was committed meanwhile, and the commit after it restarts the WAL. Should
// the thread fall a journal size limit behind (a slow disk under many
// buyers), the board's thread waits for it and copies the rest, so the WAL
// stays within that limit plus the two commits that crossed it; a commit
// that large by itself (a reset) is left to the thread, WAL and all.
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
    // Throws Error when the thread's connection cannot be opened or does not
    // see the database's WAL.
    Checkpointer(sqlite3* db, const std::filesystem::path& path);
    // Gives the checkpoints back to `db` after the last one has finished.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Checkpoints, by either thread, that copied at least one frame into
    // board.db, as SQLite reported them (for tests and benchmarks). One that
    // copied nothing did not help the WAL, so it is not counted.
    std::uint64_t completed() const;

  private:
    static int on_commit(void* self, sqlite3* db, const char* schema, int pages);
    void after_commit(int pages);
    // A passive checkpoint through `db`; counts what it copied. Called with
    // `lock` held and `running_` claimed; unlocks while SQLite works.
    void checkpoint(sqlite3* db, std::unique_lock<std::mutex>& lock);
    void run();

    sqlite3* board_db_;
    sqlite3* own_db_ = nullptr;
    // WAL frames that take up the journal size limit.
    int limit_pages_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the thread: a checkpoint is due, or stop
    std::condition_variable idle_;  // the board: the thread's checkpoint ended
    bool due_ = false;              // the thread is to checkpoint
    bool running_ = false;          // a checkpoint is in progress (either thread)
    bool fresh_ = false;            // the thread has checkpointed; the rest is the board's
    bool stopping_ = false;
    int asked_at_ = 0;                // WAL pages when the thread was last asked
    int asked_work_ = 0;              // frames it was asked to copy then
    bool large_since_asked_ = false;  // a commit of a journal size limit since
    int last_pages_ = 0;              // WAL pages after the last commit
    int backfilled_ = 0;              // frames of the current WAL already in board.db
    std::uint64_t completed_ = 0;
    std::thread thread_;
};

}  // namespace board::records

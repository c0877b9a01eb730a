// Flushes of board.db's WAL on a thread of their own.
//
// With synchronous FULL every commit flushes the WAL before it returns, and
// the thread that commits waits for the disk. A WalFlusher turns the store's
// connection to synchronous NORMAL (a commit writes its frames and returns:
// still atomic, and safe against a crash of the process, but not yet against
// a loss of power) and flushes the WAL on its thread whenever asked. Whoever
// shows a caller what a commit did waits until a flush asked for after that
// commit is done: only then is the commit on the disk.
//
// SQLite itself still flushes the WAL's header when it restarts the WAL, and
// the WAL and the database at each checkpoint.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;
struct sqlite3_file;

namespace board::records {

class WalFlusher {
  public:
    // `flushed` runs on the flusher's thread after each flush, done or
    // failed (it must not block). Throws Error when `db` is not in WAL mode,
    // is inside a transaction, or has no WAL open.
    WalFlusher(sqlite3* db, std::function<void()> flushed);
    // Waits for the flush under way, then gives the connection back its
    // flush at every commit (outside a transaction).
    ~WalFlusher();
    WalFlusher(const WalFlusher&) = delete;
    WalFlusher& operator=(const WalFlusher&) = delete;

    // Asks for a flush of everything committed so far; its number. Numbers
    // grow by one per request. `wake`: the thread is to do it; else the
    // asker flushes here next (flush_here()).
    std::uint64_t request(bool wake = true);
    // The highest number whose flush is done.
    std::uint64_t done() const;
    // Why a flush failed; empty while none has. After a failure no flush is
    // done again: the page cache may no longer hold what did not reach the
    // disk.
    std::string failure() const;
    // Blocks until flush `number` is done or one has failed.
    void wait(std::uint64_t number);
    // Flushes everything asked for so far on the calling thread, after the
    // thread's flush under way if there is one: for a caller alone on the
    // board the hand-over to the thread and back costs more than the flush.
    void flush_here();

  private:
    void run();
    // Flushes what was asked for up to now; called with `lock` held and
    // `busy_` claimed, unlocks while the disk works.
    void flush(std::unique_lock<std::mutex>& lock);

    sqlite3* db_;
    sqlite3_file* wal_ = nullptr;
    std::function<void()> flushed_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;   // the thread: a flush is asked for, or stop
    std::condition_variable ended_;  // wait(): a flush ended
    std::uint64_t requested_ = 0;
    std::uint64_t done_ = 0;
    std::string failure_;
    bool busy_ = false;  // a flush is under way, on either thread
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace board::records

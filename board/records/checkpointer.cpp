/*
 * Moves WAL checkpoints off the committing thread. The commit hook sets a flag under the mutex and
 * wakes run(), which checkpoints through a second connection with the mutex released. The
 * destructor stops and joins that thread before closing its connection.
 */
#include "records/checkpointer.h"

#include "records/diagnostics.h"
#include "records/store.h"

#include <sqlite3.h>

namespace board::records {

Checkpointer::Checkpointer(sqlite3* db, const std::filesystem::path& path) : board_db_(db) {
    // Only this object's thread uses its connection: no SQLite mutexes.
    if (sqlite3_open_v2(path.c_str(), &own_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = own_db_ ? sqlite3_errmsg(own_db_) : "out of memory";
        sqlite3_close(own_db_);
        throw Error(path.string() + ": checkpoint connection: " + why);
    }
    // The hook replaces the automatic checkpoint of the board's connection.
    sqlite3_wal_hook(board_db_, &Checkpointer::on_commit, this);
    // Started last, because run() uses the connection opened above.
    thread_ = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(own_db_);
    // Installing the automatic checkpoint replaces the hook, so later commits no longer call into
    // this destroyed object.
    sqlite3_wal_autocheckpoint(board_db_, DUE_PAGES);
}

std::uint64_t Checkpointer::completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

int Checkpointer::on_commit(void* self, sqlite3*, const char*, int pages) {
    // A WAL of 999 pages asks for nothing; one of 1000 does.
    if (pages < DUE_PAGES) return SQLITE_OK;
    auto* me = static_cast<Checkpointer*>(self);
    {
        std::lock_guard lock(me->mutex_);
        me->due_ = true;
    }
    me->wake_.notify_one();
    return SQLITE_OK;
}

void Checkpointer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return due_ || stopping_; });
        if (stopping_) return;
        // Cleared before the checkpoint starts, so a commit that arrives while it runs sets the
        // flag again and gets another round.
        due_ = false;
        lock.unlock();
        const int rc =
            sqlite3_wal_checkpoint_v2(own_db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // Busy only means another checkpoint was running; the next commit
        // past the threshold asks again.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
            detail::diagnose(std::string("checkpoint of board.db: ") + sqlite3_errmsg(own_db_));
        }
        lock.lock();
        if (rc == SQLITE_OK) ++completed_;
    }
}

}  // namespace board::records

#include "records/wal_flusher.h"

#include "records/statement.h"
#include "records/store.h"

#include <sqlite3.h>

namespace board::records {
namespace {

void set_synchronous(sqlite3* db, const char* level) {
    detail::exec(db, std::string("PRAGMA main.synchronous = ") + level);
}

}  // namespace

WalFlusher::WalFlusher(sqlite3* db, std::function<void()> flushed)
    : db_(db), flushed_(std::move(flushed)) {
    if (!sqlite3_get_autocommit(db_))
        throw Error("WAL flusher: the connection is in a transaction");
    {
        detail::Statement mode(db_, "PRAGMA main.journal_mode");
        if (!mode.step() || mode.text(0) != "wal")
            throw Error("WAL flusher: board.db is not in WAL mode");
    }
    // The WAL is opened at the connection's first read.
    detail::exec(db_, "SELECT count(*) FROM sqlite_schema");
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal_) != SQLITE_OK ||
        wal_ == nullptr || wal_->pMethods == nullptr)
        throw Error("WAL flusher: board.db has no WAL open");
    // A first flush here, on this thread: the first flush of a new WAL also
    // flushes its directory entry and notes that in the file's bookkeeping,
    // which the flusher's thread then only reads.
    if (const int rc = wal_->pMethods->xSync(wal_, SQLITE_SYNC_NORMAL); rc != SQLITE_OK)
        throw Error(std::string("WAL flusher: flush of the WAL: ") + sqlite3_errstr(rc));
    set_synchronous(db_, "NORMAL");
    thread_ = std::thread([this] { run(); });
}

WalFlusher::~WalFlusher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    try {
        if (sqlite3_get_autocommit(db_)) set_synchronous(db_, "FULL");
    } catch (const Error&) {
        // The connection is closing or broken; nothing more commits on it.
    }
}

std::uint64_t WalFlusher::request(bool wake) {
    std::uint64_t number;
    {
        std::lock_guard lock(mutex_);
        number = ++requested_;
    }
    if (wake) wake_.notify_one();
    return number;
}

std::uint64_t WalFlusher::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

std::string WalFlusher::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void WalFlusher::wait(std::uint64_t number) {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return done_ >= number || !failure_.empty(); });
}

void WalFlusher::flush_here() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return !busy_; });
    if (requested_ == done_ || !failure_.empty()) return;
    busy_ = true;
    flush(lock);
}

void WalFlusher::flush(std::unique_lock<std::mutex>& lock) {
    // One flush covers every commit made before it starts.
    const std::uint64_t covered = requested_;
    lock.unlock();
    const int rc = wal_->pMethods->xSync(wal_, SQLITE_SYNC_NORMAL);
    lock.lock();
    busy_ = false;
    if (rc == SQLITE_OK)
        done_ = covered;
    else
        failure_ = std::string("flush of the WAL: ") + sqlite3_errstr(rc);
    ended_.notify_all();
    wake_.notify_one();
}

void WalFlusher::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock,
                   [&] { return stopping_ || (requested_ > done_ && failure_.empty() && !busy_); });
        // A stop still flushes what was asked for before it.
        if (requested_ == done_ || !failure_.empty()) return;
        if (busy_) {
            ended_.wait(lock, [&] { return !busy_; });
            continue;
        }
        busy_ = true;
        flush(lock);
        lock.unlock();
        flushed_();
        lock.lock();
    }
}

}  // namespace board::records

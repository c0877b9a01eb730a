#include "records/checkpointer.h"

#include "records/diagnostics.h"
#include "records/statement.h"
#include "records/store.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace board::records {
namespace {

constexpr std::int64_t WAL_HEADER_BYTES = 32, FRAME_HEADER_BYTES = 24;
constexpr std::int64_t DEFAULT_LIMIT_BYTES = 64 * 1024 * 1024;

std::int64_t pragma_value(sqlite3* db, const std::string& name) {
    detail::Statement pragma(db, "PRAGMA main." + name);
    return pragma.step() ? pragma.int64(0) : 0;
}

// WAL frames that fit in the journal size limit of `db`.
int limit_pages(sqlite3* db) {
    std::int64_t limit = pragma_value(db, "journal_size_limit");
    if (limit <= 0) limit = DEFAULT_LIMIT_BYTES;
    const std::int64_t frame = pragma_value(db, "page_size") + FRAME_HEADER_BYTES;
    return static_cast<int>(
        std::max<std::int64_t>(2 * Checkpointer::DUE_PAGES, (limit - WAL_HEADER_BYTES) / frame));
}

}  // namespace

Checkpointer::Checkpointer(sqlite3* db, const std::filesystem::path& path) : board_db_(db) {
    // Only this object's thread uses its connection: no SQLite mutexes.
    if (sqlite3_open_v2(path.c_str(), &own_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = own_db_ ? sqlite3_errmsg(own_db_) : "out of memory";
        sqlite3_close(own_db_);
        throw Error(path.string() + ": checkpoint connection: " + why);
    }
    try {
        // A connection opens the WAL at its first read; until then a
        // checkpoint through it returns OK and copies nothing.
        detail::exec(own_db_, "SELECT count(*) FROM sqlite_schema");
        detail::Statement mode(own_db_, "PRAGMA main.journal_mode");
        if (!mode.step() || mode.text(0) != "wal") throw Error("it does not see the WAL");
        // The database is flushed before the WAL may be restarted over it.
        detail::exec(own_db_, "PRAGMA main.synchronous = FULL");
        limit_pages_ = limit_pages(board_db_);
    } catch (const Error& error) {
        sqlite3_close(own_db_);
        throw Error(path.string() + ": checkpoint connection: " + error.what());
    }
    // The hook replaces the automatic checkpoint of the board's connection.
    sqlite3_wal_hook(board_db_, &Checkpointer::on_commit, this);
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

int Checkpointer::on_commit(void* self, sqlite3*, const char* schema, int pages) {
    // Only board.db's WAL is counted here (no attached file has one today).
    if (std::strcmp(schema, "main") == 0) static_cast<Checkpointer*>(self)->after_commit(pages);
    return SQLITE_OK;
}

void Checkpointer::after_commit(int pages) {
    std::unique_lock lock(mutex_);
    // Fewer pages than after the last commit: this commit restarted the WAL.
    const bool restarted = pages < last_pages_;
    const int committed = restarted ? pages : pages - last_pages_;
    last_pages_ = pages;
    if (restarted) {
        backfilled_ = 0;
        fresh_ = false;
    }
    // The thread is a journal size limit behind: wait for it, then copy the
    // rest here. Not when a commit that large by itself (a reset) is in its
    // work or came since: that copy is what the thread is for.
    const int lag = limit_pages_ - DUE_PAGES;
    if (committed >= lag) large_since_asked_ = true;
    bool force = false;
    if ((running_ || due_) && pages - asked_at_ >= lag && asked_work_ < lag &&
        !large_since_asked_) {
        idle_.wait(lock, [this] { return !running_ && !due_; });
        force = true;
    }
    if (!running_ && (force || (fresh_ && pages - backfilled_ <= lag))) {
        fresh_ = false;
        running_ = true;
        checkpoint(board_db_, lock);
        return;
    }
    if (pages >= DUE_PAGES && !running_ && !due_) {
        due_ = true;
        fresh_ = false;
        asked_at_ = pages;
        asked_work_ = pages - backfilled_;
        large_since_asked_ = false;
        lock.unlock();
        wake_.notify_one();
    }
}

void Checkpointer::checkpoint(sqlite3* db, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    int log = 0, backfilled = 0;
    // Passive: never waits for the board's connection, nor makes it wait.
    // Busy only means a checkpoint of another process was running.
    const int rc =
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &backfilled);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        detail::diagnose(std::string("checkpoint of board.db: ") + sqlite3_errmsg(db));
    }
    lock.lock();
    running_ = false;
    if (rc == SQLITE_OK && backfilled > 0) {
        // SQLite reports the frames of the WAL in the database so far; what
        // this checkpoint copied is the part past the last one's.
        const int before = backfilled >= backfilled_ ? backfilled_ : 0;
        if (backfilled > before) ++completed_;
        backfilled_ = backfilled;
    }
    idle_.notify_all();
    wake_.notify_one();
}

void Checkpointer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return (due_ && !running_) || stopping_; });
        if (stopping_) return;
        due_ = false;
        running_ = true;
        checkpoint(own_db_, lock);
        fresh_ = true;
    }
}

}  // namespace board::records

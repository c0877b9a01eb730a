// open_database / close_database: the one connection, main database board.db.
#include "records/checkpointer.h"
#include "records/diagnostics.h"
#include "records/durability.h"
#include "records/fault_vfs.h"
#include "records/layout.h"
#include "records/state.h"
#include "records/statement.h"
#include "records/upgrade.h"
#include "records/wal_flusher.h"

#include <sqlite3.h>
#include <system_error>

namespace board::records {

Store::Store() : s_(std::make_unique<detail::State>()) {}

Store::~Store() {
    close_database();
}

detail::State& Store::open_state() const {
    if (s_->db == nullptr) throw Error("the record database is not open");
    return *s_;
}

void Store::open_database(const std::filesystem::path& dir) {
    detail::State& s = *s_;
    if (s.db != nullptr) throw Error("the record database is already open");
    std::error_code ec;
    // Absolute, so that no file name handed to SQLite reads as a URI.
    const auto absolute = std::filesystem::absolute(dir, ec);
    if (ec || !std::filesystem::is_directory(absolute, ec)) {
        throw Error("data directory " + dir.string() + " does not exist");
    }
    const std::string path = (absolute / detail::database_name).string();
    sqlite3* db = nullptr;
    // Only the board's thread uses the connection: no SQLite mutexes. Tests
    // of failing disks open through the fault VFS (SQLite's default otherwise).
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        fault_vfs::vfs_for_open()) != SQLITE_OK) {
        const std::string text = path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw Error(text);
    }
    try {
        sqlite3_extended_result_codes(db, 1);
        constexpr int busy_ms = 5000;
        sqlite3_busy_timeout(db, busy_ms);
        detail::set_wal_durability(db);
        // Room for what a busy board touches between commits (the accounts,
        // the player file's last pages and its index, the settings) so that a
        // purchase reads nothing from disk: with SQLite's default of 2 MiB,
        // 1,024 buyers read a page per purchase; 8 MiB still misses. Pages
        // are taken as they are read, so an idle board stays small, and a
        // walk of a large file (the cleanup) holds at most this much.
        detail::exec(db, "PRAGMA main.cache_size = -16384");
        detail::ensure_catalog(db);
        detail::upgrade_old_layout(db, absolute);
    } catch (const Error& error) {
        sqlite3_close(db);
        throw Error(path + ": " + error.what());
    }
    s.db = db;
    s.dir = absolute;
}

void Store::close_database() {
    detail::State& s = *s_;
    if (s.db == nullptr) return;
    flusher_.reset();
    checkpointer_.reset();
    if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3* db = s.db;
    // Every statement of the store is finalized with the state; statements
    // other services left behind keep the connection until they finalize.
    s = detail::State();
    if (sqlite3_close(db) != SQLITE_OK) {
        detail::diagnose(std::string("closing board.db: ") + sqlite3_errmsg(db));
        sqlite3_close_v2(db);
    }
}

void Store::checkpoint_in_background() {
    detail::State& s = open_state();
    if (!checkpointer_)
        checkpointer_ = std::make_unique<Checkpointer>(s.db, s.dir / detail::database_name);
}

std::uint64_t Store::background_checkpoints() const {
    return checkpointer_ ? checkpointer_->completed() : 0;
}

void Store::flush_in_background(std::function<void()> flushed) {
    detail::State& s = open_state();
    if (!flusher_) flusher_ = std::make_unique<WalFlusher>(s.db, std::move(flushed));
}

void Store::flush_at_commit() {
    if (!flusher_) return;
    flusher_->wait(flush_asked_);
    flusher_.reset();
}

std::uint64_t Store::flush_commits(bool here) {
    if (!flusher_) return flush_asked_;
    detail::State& s = *s_;
    if (s.wrote_unflushed) {
        s.wrote_unflushed = false;
        flush_asked_ = flusher_->request(!here);
    }
    return flush_asked_;
}

std::uint64_t Store::flushed() const {
    return flusher_ ? flusher_->done() : flush_asked_;
}

std::string Store::flush_failure() const {
    return flusher_ ? flusher_->failure() : std::string();
}

void Store::wait_for_flush(std::uint64_t number) {
    if (flusher_) flusher_->wait(number);
}

void Store::flush_here() {
    if (flusher_) flusher_->flush_here();
}

bool Store::database_open() const {
    return s_->db != nullptr;
}

sqlite3* Store::connection() const {
    return s_->db;
}

const std::filesystem::path& Store::data_directory() const {
    return open_state().dir;
}

}  // namespace board::records

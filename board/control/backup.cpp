#include "control/backup.h"

#include "control/backup_files.h"
#include "control/backup_log.h"
#include "host/board.h"
#include "records/fault_vfs.h"
#include "records/store.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board::control {

namespace fs = std::filesystem;

namespace {

// Pages copied per piece: 4 MiB at the usual page size, a few milliseconds.
// QUENDRIL_BACKUP_STEP_PAGES=N sets another count (tests: many small steps).
int pages_per_step() {
    const char* set = std::getenv("QUENDRIL_BACKUP_STEP_PAGES");
    const int n = set != nullptr ? std::atoi(set) : 0;
    return n > 0 ? n : 1024;
}
// Steps the source may answer "busy" in a row before the backup gives up.
constexpr int MAX_BUSY_STEPS = 10000;

std::string sqlite_error(sqlite3* db, const fs::path& file) {
    return file.string() + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

// Copies the database file `from` whole through a connection of its own.
Status copy_database(const fs::path& from, const fs::path& to) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    Status result;
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        result = failure(sqlite_error(src, from));
    } else if (sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr) != SQLITE_OK) {
        result = failure(sqlite_error(dst, to));
    } else {
        sqlite3_busy_timeout(src, 5000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (b == nullptr) {
            result = failure(sqlite_error(dst, to));
        } else {
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) result = failure(to.string() + ": " + sqlite3_errstr(rc));
        }
    }
    sqlite3_close(dst);
    sqlite3_close(src);
    if (result) chmod(to.c_str(), 0600);
    return result;
}

}  // namespace

Backup::Backup(Board& board, fs::path dest)
    : board_(board), source_dir_(board.store().data_directory()), dest_(std::move(dest)),
      pages_per_step_(pages_per_step()) {}

Backup::~Backup() {
    let_go();
}

void Backup::let_go() {
    if (backup_ != nullptr) sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (copy_ != nullptr) sqlite3_close(copy_);
    copy_ = nullptr;
}

Result<std::unique_ptr<Backup>> Backup::start(Board& board, const fs::path& dest) {
    if (!board.store().database_open()) return failure("the board's database is not open");
    if (Status made = make_new_folder(dest); !made) return failure(made.error());
    std::unique_ptr<Backup> b(new Backup(board, dest));
    const fs::path file = dest / BOARD_DATABASE;
    if (sqlite3_open_v2(file.c_str(), &b->copy_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        records::fault_vfs::vfs_for_open()) != SQLITE_OK)
        return b->fail(sqlite_error(b->copy_, file));
    // A new file that is of no use until complete: no journal, and the one
    // flush after the last step.
    sqlite3_exec(b->copy_, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr,
                 nullptr);
    b->backup_ = sqlite3_backup_init(b->copy_, "main", board.store().connection(), "main");
    if (b->backup_ == nullptr) return b->fail(sqlite_error(b->copy_, file));
    return b;
}

Result<bool> Backup::step_database() {
    // The step reads through the board's connection, which must hold no
    // transaction: the calls of this turn are committed first.
    board_.commit_group();
    const auto began = std::chrono::steady_clock::now();
    const int rc = sqlite3_backup_step(backup_, pages_per_step_);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    ++steps_;
    if (ms > longest_step_ms_) longest_step_ms_ = ms;
    if (rc == SQLITE_OK) return true;
    // Busy: tried again at the next piece, the board serving in between.
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy_steps_ < MAX_BUSY_STEPS) return true;
    const fs::path file = dest_ / BOARD_DATABASE;
    if (rc != SQLITE_DONE) {
        // The step's own code: the copy's connection learns of the error
        // only once the backup is finished.
        return fail(file.string() + ": " + sqlite3_errstr(rc));
    }
    pages_ = sqlite3_backup_pagecount(backup_);
    let_go();
    chmod(file.c_str(), 0600);
    // The copy was committed without a flush; the flush of the whole file
    // (tens of milliseconds for a large board) runs on a thread of its own.
    flushed_ = std::async(std::launch::async, [file]() -> Status {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            const std::string why = file.string() + ": " + std::strerror(errno);
            if (fd >= 0) close(fd);
            return failure(why);
        }
        close(fd);
        return {};
    });
    return false;
}

Result<bool> Backup::await_flush(std::string& out) {
    // Waits a millisecond per piece at most: the board serves in between.
    if (flushed_.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) return true;
    Status flushed = flushed_.get();
    if (!flushed) return fail(flushed.error());
    char line[160];
    std::snprintf(line, sizeof line, " (%d pages in %d step%s, the longest %.1f ms)\n", pages_,
                  steps_, steps_ == 1 ? "" : "s", longest_step_ms_);
    out += "wrote " + (dest_ / BOARD_DATABASE).string() + line;
    return false;
}

Status Backup::copy_the_rest(std::string& out) {
    for (const fs::path& name : other_databases(source_dir_)) {
        if (Status copied = copy_database(source_dir_ / name, dest_ / name); !copied) return copied;
        out += "wrote " + (dest_ / name).string() + "\n";
    }
    for (const fs::path& name : plain_files(source_dir_)) {
        if (Status copied = copy_private(source_dir_ / name, dest_ / name); !copied) return copied;
        out += "wrote " + (dest_ / name).string() + "\n";
    }
    return {};
}

Result<bool> Backup::next(std::string& out) {
    if (backup_ != nullptr) {
        Result<bool> more = step_database();
        if (!more || *more) return more;
    }
    if (flushed_.valid()) {
        Result<bool> more = await_flush(out);
        if (!more || *more) return more;
    }
    if (Status rest = copy_the_rest(out); !rest) return fail(rest.error());
    return false;
}

Failure Backup::fail(const std::string& why) {
    // A partial copy is of no use, and on a full disk it holds the space:
    // it goes before the trail is written, so that the entry has room.
    let_go();
    std::error_code ec;
    fs::remove_all(dest_, ec);
    const std::string said = ec ? why + "; " + dest_.string() + " is left: " + ec.message()
                                : why + "; the partial copy is removed";
    board_.transaction([&] { board_.audit().record_text("Backup failed", said); });
    return failure(said);
}

Result<std::string> backup_now(Board& board, const fs::path& dest) {
    auto b = Backup::start(board, dest);
    if (!b) return failure(b.error());
    std::string out;
    for (;;) {
        Result<bool> more = (*b)->next(out);
        if (!more) return failure(more.error());
        if (!*more) return out;
    }
}

CommandResult backup_command(Board& board, const std::vector<std::string>& args) {
    if (args.size() != 2 || args[1].empty() || args[1][0] == '-')
        return {2, "", "usage: backup DEST (a new folder)\n"};
    auto b = Backup::start(board, fs::path(args[1]));
    if (!b) return {1, "", b.error() + "\n"};
    board.transaction([&] { board.audit().record_text("Backup", "into " + args[1]); });
    log_backup_made(args[1], false);
    CommandResult r;
    r.more = std::move(*b);
    return r;
}

}  // namespace board::control

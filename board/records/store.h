// The board's record-file service: fixed-length records in one SQLite database
// of the data directory, one connection, one transaction per host call.
//
// The database is DIR/board.db, in WAL mode with synchronous FULL (each commit
// one flush), opened without SQLite's mutexes. Each record file is a table of
// it, named after the file (layout.h); other board services keep their own
// tables there too, so a call commits everything it wrote at once. Only the
// raffle template ZORFAPLY.VIR stays a SQLite file of its own, ATTACHed while
// a handle uses it. A directory of the older layout (one SQLite file per
// record file) is imported at the open (upgrade.h). Records are kept in
// physical (insertion) order; key 0 is fixed per file name (key_rules.cpp).
//
// Not thread-safe: the board runs every host call on one thread. The board
// owns one Store (Board::store()).
#pragma once

#include "core/result.h"
#include "quendril_api.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace board::records {

// A failure of the record service. The text names the file concerned.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Change { Inserted, Updated, Deleted };
// Called after each insert, update and erase with the file name and the
// record's bytes at full length (for Deleted, the record as it was). Bulk
// replacements (replace_from, replace_all) do not call it. A hook that throws
// fails the current call.
using WriteHook =
    std::function<void(std::string_view file, Change change, std::span<const std::uint8_t> record)>;

using Record = std::vector<std::uint8_t>;

namespace detail {
struct State;
}
class Checkpointer;
class WalFlusher;

// The record store of one board: its connection, files, handles, selection
// stack and the call in progress.
class Store {
  public:
    Store();
    // Closes the database when it is open.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // --- The database ------------------------------------------------------

    // Opens DIR/board.db (created when missing) as the one connection, and
    // imports the record files of an older layout found in DIR. The directory
    // must exist. Throws Error.
    void open_database(const std::filesystem::path& dir);
    // Rolls back an open call, frees every handle, clears the brackets and the
    // write hook, and closes the connection.
    void close_database();
    bool database_open() const;
    // The connection, for services that keep tables in board.db; null when closed.
    sqlite3* connection() const;
    // The data directory, absolute.
    const std::filesystem::path& data_directory() const;
    // From now until the database closes, checkpoints of board.db run on a
    // thread of their own instead of inside a commit (checkpointer.h); for a
    // server, whose commits callers wait for. Throws Error.
    void checkpoint_in_background();
    // Checkpoints that copied WAL frames into board.db since then (either
    // thread's, as SQLite reported them); 0 without the thread.
    std::uint64_t background_checkpoints() const;
    // From now until flush_at_commit() (or the database closes), a commit
    // does not wait for the disk: the WAL is flushed on a thread of its own
    // when asked (wal_flusher.h), and `flushed` runs on that thread after each
    // flush. For a server, which holds the callers' output until its flush.
    // Throws Error.
    void flush_in_background(std::function<void()> flushed);
    // Waits for the last flush; every commit flushes itself again.
    void flush_at_commit();
    bool flushing_in_background() const { return flusher_ != nullptr; }
    // After commits: asks for a flush of what they wrote, if they wrote
    // anything since the last one asked for. The number of the flush that
    // covers everything committed so far (0: every commit flushes itself).
    // `here`: the caller flushes it with flush_here(), not the thread.
    std::uint64_t flush_commits(bool here = false);
    // The highest number whose flush is done (everything, without the thread).
    std::uint64_t flushed() const;
    // Why a background flush failed; empty while none has.
    std::string flush_failure() const;
    // Blocks until flush `number` is done or one has failed.
    void wait_for_flush(std::uint64_t number);
    // Flushes what was asked for on this thread (wal_flusher.h).
    void flush_here();

    // --- Calls -------------------------------------------------------------

    // Opens a call. Its transaction begins lazily, at the first read or write.
    void begin_call();
    // Commits the call. Fails, with the reason, when the commit failed or a
    // storage error hit the call earlier; the call is rolled back then.
    Status commit_call();
    // Abandons the call: everything it wrote is rolled back.
    void rollback_call();
    bool in_call() const;
    // Inside a call: begins the call's transaction now if it has not begun, so a
    // write to a board.db table joins it. Outside a call: nothing. Throws Error.
    void ensure_transaction();

    // --- Files and handles -------------------------------------------------

    // A handle on record file `name` with records of `record_length` bytes. The
    // file is created (and committed) when missing; a file already open gives
    // another handle on it, with a position of its own. Refused (Error) when the
    // stored record length differs, when the name differs only in case from a
    // file the board keeps, or when the file is not open yet and the current
    // call has already read or written.
    RecordFile open_handle(std::string_view name, int record_length);
    // Releases a handle. The file is let go (a file of its own detached) when no
    // handle uses it any more: at once outside a call, after the call ends
    // inside one.
    void close_handle(RecordFile file);
    std::string_view file_name(RecordFile file);
    int record_length(RecordFile file);

    // A module's open_file failed for this reason; take_open_failure gives it
    // back once. The board stops a module's start on it.
    void note_open_failure(std::string why);
    std::string take_open_failure();

    // --- Records through a handle ------------------------------------------
    // `record` points to record_length(file) bytes. Reads fill it at full length.
    // A read that finds a record makes it current; one that finds none leaves
    // position and buffer as they were. A handle's position is the id and key 0
    // of the record it last read or wrote. Storage failures throw Error; inside
    // a call they also fail the call.

    bool step_first(RecordFile file, void* record);  // first in physical order
    // Next after the position. Throws when the handle has no position yet.
    bool step_next(RecordFile file, void* record);
    // Appends the record; it becomes current. False: a unique key is taken.
    bool insert(RecordFile file, const void* record);
    // Rewrites the current record (key 0 follows its new bytes). False: the new
    // unique key is held by another record. Throws when there is no current
    // record, or it was deleted meanwhile through another handle.
    bool update(RecordFile file, const void* record);
    // Deletes the current record (throws when there is none). The position
    // stays, so step_next continues after it; there is no current record until
    // the next read or insert.
    void erase(RecordFile file);
    // Key-0 look-ups; `key` is the key text (up to its zero byte for host calls).
    // contains_key leaves the position alone; get_equal reads the first record
    // with that key in physical order. Throws when the file has no key.
    bool contains_key(RecordFile file, std::string_view key);
    bool get_equal(RecordFile file, void* record, std::string_view key);
    // The number of records of the file, without stepping through them. When
    // there are any, the last one in physical order is read into `record` and
    // becomes current and the position, exactly as a walk from step_first to
    // the end leaves them: step_next continues after it, step_first starts
    // over. An empty file leaves position, current record and `record` alone.
    std::int64_t count_and_last(RecordFile file, void* record);
    // Replaces every record of the file by those of record file `source`. False
    // when the source is missing, unreadable or of another record length (or its
    // records break a unique key); the file is left empty then.
    bool replace_from(RecordFile file, std::string_view source);

    // --- Selection brackets (select_file / restore_file) -------------------

    void push_selection(RecordFile file);
    // Pops the top. An empty stack aborts in a debug build, else is a diagnostic.
    void pop_selection();
    // The top of the stack; null when nothing (or a closed handle) is selected.
    RecordFile selected_file() const;
    bool brackets_balanced() const;
    void reset_brackets();

    void set_write_hook(WriteHook hook);

    // --- The command line's helpers ----------------------------------------

    // The record length stored for file `name`; nullopt when the file is
    // missing. Throws Error when it is not a record file.
    std::optional<int> stored_record_length(std::string_view name);
    // Every record of file `name`, in physical order, at full length. Throws
    // Error when the file is missing.
    std::vector<Record> dump_records(std::string_view name);
    // The id of the file's last record in physical order (0 when empty): new
    // records go on after it.
    std::int64_t last_record_id(RecordFile file);
    // Replaces all records of file `name` (created when missing) by `records`,
    // all or nothing. A record shorter than the record length is padded with
    // zeros; a longer one, or a repeated unique key, is refused (Error).
    void replace_all(std::string_view name, int record_length, const std::vector<Record>& records);
    // SQLite's integrity check of board.db and of every attached file of its
    // own, and the store's own rules for the records of each open file: record
    // length, key 0, unique keys. Empty when all is sound; else one text per
    // problem.
    std::vector<std::string> integrity_check();

  private:
    // The state of an open database; throws Error when it is closed.
    detail::State& open_state() const;

    std::unique_ptr<detail::State> s_;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::unique_ptr<WalFlusher> flusher_;
    std::uint64_t flush_asked_ = 0;  // the flush that covers every commit so far
};

}  // namespace board::records

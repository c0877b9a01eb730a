// open_handle / close_handle: record files in use while handles use them.
#include "records/files.h"

#include "records/diagnostics.h"
#include "records/durability.h"
#include "records/layout.h"

#include <sqlite3.h>

namespace board::records {
namespace {

using detail::AttachedFile;
using detail::State;
using detail::Statement;

// Bounds both the length a caller asks for and the one read from a file: 1 and 65535 pass, 0 and
// 65536 do not.
constexpr int max_record_length = 65535;

// The stored record length of the attached schema `alias`; a new, empty
// database gets the record-file layout for `record_length`.
int stored_length_or_create(sqlite3* db, const std::string& alias, int record_length) {
    // A file that ATTACH has just created has no schema entries, so a count of 0 selects creation.
    // A database with any entry must pass the checks further down instead.
    Statement tables(db, "SELECT count(*) FROM " + alias + ".sqlite_schema");
    tables.step();
    if (tables.int64(0) == 0) {
        const std::string n = std::to_string(record_length);
        try {
            // One transaction covers the length, the table and the index, so a failure part way
            // leaves the file empty and a later open can create the layout afresh.
            detail::exec(db, "BEGIN;"
                             "CREATE TABLE " +
                                 alias +
                                 ".meta(record_length INTEGER NOT NULL);"
                                 "INSERT INTO " +
                                 alias + ".meta VALUES(" + n +
                                 ");"
                                 "CREATE TABLE " +
                                 alias +
                                 ".rec(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 " k BLOB, data BLOB NOT NULL);"
                                 "CREATE INDEX " +
                                 alias +
                                 ".rec_k ON rec(k);"
                                 "COMMIT");
        } catch (...) {
            // If BEGIN failed, or SQLite has rolled back by itself, there is no transaction left
            // to end.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return record_length;
    }
    try {
        Statement meta(db, "SELECT record_length FROM " + alias + ".meta");
        // Not stepped: preparing it is enough for SQLite to reject a file whose rec table is
        // missing or lacks one of these columns.
        Statement rec(db, "SELECT id, k, data FROM " + alias + ".rec LIMIT 0");
        if (!meta.step()) throw Error("");
        const std::int64_t stored = meta.int64(0);
        // A second row would leave it open which length holds, so meta must have exactly one. The
        // empty text is replaced by the message in the catch below.
        if (meta.step() || stored <= 0 || stored > max_record_length) throw Error("");
        return static_cast<int>(stored);
    } catch (const Error&) {
        throw Error("not a record file (no valid record length or record table)");
    }
}

// Prepares the statements that the handles on one file share; the walk is not among them, because
// its progress belongs to a single handle.
void prepare_shared(sqlite3* db, AttachedFile& f) {
    const std::string& rec = f.table;
    // Where a key repeats, the lowest id wins: with the key at ids 4 and 9, record 4 is found.
    f.find_key = Statement(db, "SELECT id, data FROM " + rec + " WHERE k = ?1 ORDER BY id LIMIT 1");
    f.has_key = Statement(db, "SELECT 1 FROM " + rec + " WHERE k = ?1 LIMIT 1");
    // Leaves record ?2 out, so a record rewritten under its own key does not count as a duplicate
    // of itself.
    f.has_other_key = Statement(db, "SELECT 1 FROM " + rec + " WHERE k = ?1 AND id <> ?2 LIMIT 1");
    f.insert = Statement(db, "INSERT INTO " + rec + "(k, data) VALUES(?1, ?2)");
    f.update = Statement(db, "UPDATE " + rec + " SET k = ?2, data = ?3 WHERE id = ?1");
    // RETURNING hands back the deleted bytes in the same step, so no separate read is needed
    // first.
    f.erase = Statement(db, "DELETE FROM " + rec + " WHERE id = ?1 RETURNING data");
}

// The result is ignored because this runs while another error is on its way to the caller, and
// that error is the one to report.
void detach(sqlite3* db, const std::string& alias) {
    sqlite3_exec(db, ("DETACH DATABASE " + alias).c_str(), nullptr, nullptr, nullptr);
}

std::unique_ptr<AttachedFile> new_file(std::string_view name, int record_length) {
    auto file = std::make_unique<AttachedFile>();
    file->name = name;
    file->record_length = record_length;
    file->rule = &detail::key_rule_for(name);
    return file;
}

Error other_length(int stored, int record_length) {
    return Error("stored record length " + std::to_string(stored) + " differs from " +
                 std::to_string(record_length) + ", the length asked for");
}

// A file of its own (the raffle template), attached under a new alias.
std::unique_ptr<AttachedFile> attach_own_file(State& s, std::string_view name, int record_length) {
    // The counter moves on even when the attach fails, so an alias is not reused. A counter of 3
    // gives the schema rf3 and the table rf3.rec.
    const std::string alias = "rf" + std::to_string(s.next_alias++);
    {
        const std::string path = (s.dir / name).string();
        // The path is bound, not spliced into the SQL, so a quote in the file name cannot end a
        // literal. The block finalizes the statement before the schema is used.
        Statement attach_file(s.db, "ATTACH DATABASE ?1 AS " + alias);
        attach_file.bind_text(1, path);
        attach_file.step();
    }
    // The schema is attached from here on, and no AttachedFile exists yet through which
    // detach_unused could find it, so a failure has to detach it here.
    try {
        detail::set_durability(s.db, alias);
        // Deleted records are zeroed where that costs no extra writes.
        detail::exec(s.db, "PRAGMA " + alias + ".secure_delete = FAST");
        const int stored = stored_length_or_create(s.db, alias, record_length);
        // A file created just now returns the length asked for, so a difference means that the
        // file existed before with another length.
        if (stored != record_length) throw other_length(stored, record_length);
        auto file = new_file(name, record_length);
        file->alias = alias;
        file->table = alias + ".rec";
        prepare_shared(s.db, *file);
        return file;
    } catch (...) {
        detach(s.db, alias);
        throw;
    }
}

// A table of the main database, created (and committed) when missing.
std::unique_ptr<AttachedFile> open_table(State& s, std::string_view name, int record_length) {
    auto stored = detail::catalog_length(s.db, name);
    if (!stored) {
        try {
            // Needs a connection without an open transaction, since BEGIN does not nest;
            // open_handle refuses a new file before it gets here otherwise.
            detail::exec(s.db, "BEGIN");
            detail::create_record_table(s.db, name, record_length);
            detail::exec(s.db, "COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(s.db))
                sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        stored = record_length;
    }
    if (*stored != record_length) throw other_length(*stored, record_length);
    auto file = new_file(name, record_length);
    file->table = "main." + detail::record_table(name);
    prepare_shared(s.db, *file);
    return file;
}

AttachedFile& attach(State& s, std::string_view name, int record_length) {
    auto file = detail::kept_as_own_file(name) ? attach_own_file(s, name, record_length)
                                               : open_table(s, name, record_length);
    // Taken before the move. The map owns the file through a pointer, so the address that handles
    // keep stays valid when other files are added.
    AttachedFile& attached = *file;
    s.files.emplace(std::string(name), std::move(file));
    return attached;
}

}  // namespace

namespace detail {

RecordFileHandle& live_handle(State& s, RecordFile file) {
    // Repeated calls on one handle skip the look-up. The null test matters because last_handle is
    // null at times too, and two nulls would compare equal and be dereferenced.
    if (file != nullptr && file == s.last_handle) return *s.last_handle;
    const auto it = s.handles.find(file);
    if (it == s.handles.end()) throw Error("not an open record-file handle");
    s.last_handle = it->second.get();
    return *it->second;
}

AttachedFile* find_file(State& s, std::string_view name) {
    const auto it = s.files.find(name);
    return it == s.files.end() ? nullptr : it->second.get();
}

void check_file_name(std::string_view name) {
    // The explicit length 2 keeps the NUL in the set of refused characters; without it the view
    // would end after the slash.
    const bool plain = !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
                       name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    // Neither the board's database nor a journal, WAL or shared-memory file.
    const bool reserved = name.starts_with(detail::database_name) || name.ends_with("-journal") ||
                          name.ends_with("-wal") || name.ends_with("-shm");
    // The database name is tested as a prefix, so a name that merely begins with it is refused as
    // well.
    if (!plain || reserved) throw Error("\"" + std::string(name) + "\" is not a record-file name");
}

void detach_unused(State& s) {
    // SQLite refuses DETACH inside a transaction. Files left without handles stay until end_call
    // has cleared the flag and calls this again.
    if (s.transaction_open) return;
    for (auto it = s.files.begin(); it != s.files.end();) {
        AttachedFile& f = *it->second;
        if (f.handles > 0) {
            ++it;
            continue;
        }
        // A table of the main database has no alias and needs no DETACH; dropping its entry is
        // enough. A file whose DETACH fails keeps its entry, so a later open reuses it instead of
        // attaching it twice.
        if (!f.alias.empty() && sqlite3_exec(s.db, ("DETACH DATABASE " + f.alias).c_str(), nullptr,
                                             nullptr, nullptr) != SQLITE_OK) {
            diagnose(f.name + ": DETACH failed, the file stays attached: " + sqlite3_errmsg(s.db));
            ++it;
            continue;
        }
        it = s.files.erase(it);
    }
}

}  // namespace detail

RecordFile Store::open_handle(std::string_view name, int record_length) {
    State& s = open_state();
    detail::check_file_name(name);
    const std::string label(name);
    if (record_length <= 0 || record_length > max_record_length) {
        throw Error(label + ": record length " + std::to_string(record_length) +
                    " is out of range (1 to " + std::to_string(max_record_length) + ")");
    }
    // A file already in use gets a further handle without ATTACH or CREATE, which is why this also
    // works in the middle of a transaction.
    AttachedFile* file = detail::find_file(s, name);
    if (file == nullptr) {
        // SQLite cannot ATTACH inside a transaction, nor would a table
        // created there outlive a rollback of the call.
        if (s.transaction_open) {
            throw Error(label + ": cannot be opened once the call has read or written records;"
                                " the board opens it before the call");
        }
        try {
            file = &attach(s, name, record_length);
        } catch (const Error& error) {
            throw Error(label + ": " + error.what());
        }
    } else if (file->record_length != record_length) {
        throw Error(label + ": stored record length " + std::to_string(file->record_length) +
                    " differs from " + std::to_string(record_length) + ", the length asked for");
    }
    auto handle = std::make_unique<RecordFileHandle>();
    handle->file = file;
    // Only what a step returns: the id for the position, and the bytes.
    handle->walk =
        Statement(s.db, "SELECT id, data FROM " + file->table + " WHERE id > ?1 ORDER BY id");
    // Counted after the walk is prepared, so an error there leaves no count behind that no handle
    // would give back. At 0 detach_unused may drop the file.
    ++file->handles;
    RecordFileHandle* raw = handle.get();
    s.handles.emplace(raw, std::move(handle));
    return raw;
}

void Store::close_handle(RecordFile file) {
    State& s = open_state();
    const auto it = s.handles.find(file);
    if (it == s.handles.end()) throw Error("close: not an open record-file handle");
    // A selection of the handle stays on the stack, as a closed one.
    for (RecordFileHandle*& selected : s.selection) {
        // The entry is nulled, not removed, so the restore_file that belongs to it still pops its
        // own selection and not an outer one.
        if (selected == file) selected = nullptr;
    }
    --it->second->file->handles;
    // The handle is about to be destroyed, and live_handle would otherwise return it without a
    // look-up.
    if (s.last_handle == file) s.last_handle = nullptr;
    // Destroying the handle ends its walk. This has to come before detach_unused, because a walk
    // still going keeps the file locked and DETACH would fail.
    s.handles.erase(it);
    // Inside a call the file is kept, so it can be opened again even after the transaction has
    // begun; end_call drops it if it is still unused.
    if (!s.in_call) detail::detach_unused(s);
}

// The view points into the attached file's own name and ends with that file, so a caller that
// needs it after the last handle is closed must copy it.
std::string_view Store::file_name(RecordFile file) {
    return detail::live_handle(open_state(), file).file->name;
}

int Store::record_length(RecordFile file) {
    return detail::live_handle(open_state(), file).file->record_length;
}

}  // namespace board::records

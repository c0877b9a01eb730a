// Writes through a handle: insert, update, erase, and the write hook.
#include "records/diagnostics.h"
#include "records/files.h"
#include "records/operation.h"
#include "records/record_bytes.h"

#include <sqlite3.h>
#include <utility>

namespace board::records {
namespace {

using detail::AttachedFile;
using detail::State;

std::span<const std::uint8_t> bytes_of(const AttachedFile& f, const void* record) {
    return {static_cast<const std::uint8_t*>(record), static_cast<std::size_t>(f.record_length)};
}

// The key is bound by pointer, so the caller's `key` must live until the statement has been
// stepped. A record without a key gets NULL, not an empty blob.
void bind_key(detail::Statement& statement, int index, const std::optional<std::string>& key) {
    if (key) {
        statement.bind(index, std::string_view(*key));
    } else {
        statement.bind_null(index);
    }
}

// True when a unique key would be repeated: some record other than `except`
// (0: none) holds `key`.
bool unique_key_taken(AttachedFile& f, const std::optional<std::string>& key, std::int64_t except) {
    if (!f.rule->unique || !key) return false;
    detail::ResetOnExit done(f.has_other_key);
    f.has_other_key.bind(1, std::string_view(*key));
    // An update passes its own id, so record 5 may be rewritten with the key it already has; only
    // another record holding that key counts.
    f.has_other_key.bind(2, except);
    return f.has_other_key.step();
}

// The handle's current record, as a read or a write left it.
RecordFileHandle& with_current(State& s, RecordFile file) {
    RecordFileHandle& h = detail::live_handle(s, file);
    // A position is not enough: after an erase the handle keeps its position but has no current
    // record, so a second erase or an update stops here.
    if (!h.current) throw Error(h.file->name + " has no current record");
    return h;
}

void notify(State& s, const AttachedFile& f, Change change, std::span<const std::uint8_t> record) {
    if (!s.write_hook) return;
    try {
        s.write_hook(f.name, change, record);
    } catch (const std::exception& error) {
        const std::string text = f.name + ": the write hook failed: " + error.what();
        detail::diagnose(text);
        // The exception goes no further, so the operation itself still succeeds; the recorded text
        // is what fails the call at its commit. An earlier failure is kept. Outside a call the
        // hook's failure is only diagnosed.
        if (s.in_call && s.call_failure.empty()) s.call_failure = text;
    }
}

}  // namespace

bool Store::insert(RecordFile file, const void* record) {
    State& s = open_state();
    return detail::run_operation(s, [&] {
        RecordFileHandle& h = detail::live_handle(s, file);
        AttachedFile& f = *h.file;
        const auto bytes = bytes_of(f, record);
        auto key = detail::record_key(*f.rule, bytes);
        // Asked first, so a repeated key gives false instead of a constraint error thrown from
        // step.
        if (unique_key_taken(f, key, 0)) return false;
        {
            // This statement is shared by the file's handles; the inner scope resets it before the
            // hook runs.
            detail::ResetOnExit done(f.insert);
            bind_key(f.insert, 1, key);
            f.insert.bind(2, detail::trimmed(bytes));
            f.insert.step();
        }
        // Makes walks of the other handles seek again. This handle's own walk ends too, as its
        // position jumps to the new record.
        ++f.generation;
        h.walk_live = false;
        h.positioned = true;
        h.current = true;
        // The last rowid belongs to the connection, so it is read before the hook can insert
        // anything of its own.
        h.position_id = sqlite3_last_insert_rowid(s.db);
        notify(s, f, Change::Inserted, bytes);
        return true;
    });
}

bool Store::update(RecordFile file, const void* record) {
    State& s = open_state();
    return detail::run_operation(s, [&] {
        RecordFileHandle& h = with_current(s, file);
        AttachedFile& f = *h.file;
        const auto bytes = bytes_of(f, record);
        auto key = detail::record_key(*f.rule, bytes);
        if (unique_key_taken(f, key, h.position_id)) return false;
        {
            detail::ResetOnExit done(f.update);
            f.update.bind(1, h.position_id);
            bind_key(f.update, 2, key);
            f.update.bind(3, detail::trimmed(bytes));
            f.update.step();
        }
        ++f.generation;
        // SQLite counts matched rows even when their values stay the same, so 0 means the record
        // was deleted through another handle, not that nothing changed.
        if (sqlite3_changes(s.db) != 1) {
            h.current = false;
            throw Error("the current record of " + f.name + " no longer exists");
        }
        notify(s, f, Change::Updated, bytes);
        return true;
    });
}

void Store::erase(RecordFile file) {
    State& s = open_state();
    detail::run_operation(s, [&] {
        RecordFileHandle& h = with_current(s, file);
        AttachedFile& f = *h.file;
        std::vector<std::uint8_t> old(static_cast<std::size_t>(f.record_length));
        bool deleted = false;
        {
            detail::ResetOnExit done(f.erase);
            f.erase.bind(1, h.position_id);
            if (f.erase.step()) {
                const auto data = f.erase.blob(0);
                // Copied before the next step invalidates the blob, and brought back to full
                // length for the hook.
                detail::fill_record(old, data.data(), data.size());
                deleted = true;
                // An id matches at most one record, so this only runs the statement to its end.
                while (f.erase.step()) {
                }
            }
        }
        ++f.generation;
        // position_id stays: after erasing 5 from 4, 5, 6, step_next reads 6.
        h.current = false;
        if (!deleted) throw Error("the current record of " + f.name + " no longer exists");
        notify(s, f, Change::Deleted, old);
    });
}

void Store::set_write_hook(WriteHook hook) {
    // An empty hook turns notification off. The hook lives in the open state, so setting one needs
    // an open database.
    open_state().write_hook = std::move(hook);
}

}  // namespace board::records

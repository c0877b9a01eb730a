/*
 * Empties record files and appends stored records, both raising the file's generation, with a
 * savepoint that makes a run of such steps undoable. A caller opens the Savepoint first, empties
 * and appends, and calls release() at the end; leaving early, as on an Error from append_stored,
 * restores the old records.
 */
#include "records/bulk.h"

#include "records/record_bytes.h"

#include <sqlite3.h>

namespace board::records::detail {

void empty_file(State& s, AttachedFile& f) {
    exec(s.db, "DELETE FROM " + f.table);
    ++f.generation;
    for (auto& [key, handle] : s.handles) {
        if (handle->file == &f) handle->current = false;
    }
}

bool append_stored(AttachedFile& f, std::span<const std::uint8_t> stored) {
    if (stored.size() > static_cast<std::size_t>(f.record_length)) {
        throw Error(f.name + ": a record of " + std::to_string(stored.size()) +
                    " bytes is longer than the record length " + std::to_string(f.record_length));
    }
    const auto key = record_key(*f.rule, stored);
    if (key && f.rule->unique) {
        ResetOnExit done(f.has_key);
        f.has_key.bind(1, std::string_view(*key));
        if (f.has_key.step()) return false;
    }
    ResetOnExit done(f.insert);
    if (key) {
        f.insert.bind(1, std::string_view(*key));
    } else {
        // SQL's = is not true for NULL, so the key look-ups pass over a record stored without a
        // key.
        f.insert.bind_null(1);
    }
    f.insert.bind(2, trimmed(stored));
    f.insert.step();
    ++f.generation;
    return true;
}

Savepoint::Savepoint(sqlite3* db) : db_(db) {
    exec(db, "SAVEPOINT bulk_records");
}

Savepoint::~Savepoint() {
    if (released_) return;
    sqlite3_exec(db_, "ROLLBACK TO bulk_records", nullptr, nullptr, nullptr);
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so it must still be released.
    sqlite3_exec(db_, "RELEASE bulk_records", nullptr, nullptr, nullptr);
}

void Savepoint::release() {
    exec(db_, "RELEASE bulk_records");
    released_ = true;
}

}  // namespace board::records::detail

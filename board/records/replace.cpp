// replace_from: every record of a file replaced by those of another file.
#include "records/bulk.h"
#include "records/diagnostics.h"
#include "records/files.h"
#include "records/layout.h"
#include "records/operation.h"
#include "records/source_file.h"

namespace board::records {
namespace {

using detail::AttachedFile;
using detail::State;

std::string length_mismatch(const AttachedFile& f, std::string_view source, int source_length) {
    return std::string(source) + " has records of " + std::to_string(source_length) + " bytes, " +
           f.name + " of " + std::to_string(f.record_length);
}

// Appends the records of the table `table` (records of `length` bytes) to
// the (empty) file `f`, through the call's connection, so that the call's
// own writes count.
bool copy_table(State& s, AttachedFile& f, std::string_view source, const std::string& table,
                int length) {
    if (length != f.record_length) {
        detail::diagnose(length_mismatch(f, source, length));
        return false;
    }
    detail::Statement rows(s.db, "SELECT data FROM " + table + " ORDER BY id");
    while (rows.step()) {
        if (!detail::append_stored(f, rows.blob(0))) {
            detail::diagnose(std::string(source) + " repeats a unique key of " + f.name);
            return false;
        }
    }
    return true;
}

// Appends the records of `source` to the (empty) file `f`. False, with a
// diagnostic unless the source is simply missing, when it cannot be copied.
bool copy_records(State& s, AttachedFile& f, std::string_view source) {
    detail::check_file_name(source);
    const std::string repeated = std::string(source) + " repeats a unique key of " + f.name;
    if (AttachedFile* attached = detail::find_file(s, source))
        return copy_table(s, f, source, attached->table, attached->record_length);
    if (!detail::kept_as_own_file(source)) {
        if (const auto length = detail::catalog_length(s.db, source))
            return copy_table(s, f, source, "main." + detail::record_table(source), *length);
    }
    // A file of its own cannot be ATTACHed inside the transaction: read it
    // through a connection of its own, which sees it as last committed.
    auto file = detail::SourceFile::open(s.dir / source);
    if (!file) return false;
    if (file->record_length() != f.record_length) {
        detail::diagnose(length_mismatch(f, source, file->record_length()));
        return false;
    }
    bool unique = true;
    file->for_each([&](std::span<const std::uint8_t> stored) {
        if (unique) unique = detail::append_stored(f, stored);
    });
    if (!unique) detail::diagnose(repeated);
    return unique;
}

}  // namespace

bool Store::replace_from(RecordFile file, std::string_view source) {
    State& s = open_state();
    return detail::run_operation(s, [&] {
        AttachedFile& f = *detail::live_handle(s, file).file;
        // Every record replaced by itself.
        if (source == f.name) return true;
        detail::empty_file(s, f);
        bool copied = false;
        try {
            copied = copy_records(s, f, source);
        } catch (const detail::StorageError&) {
            throw;
        } catch (const Error& error) {
            detail::diagnose(error.what());
        }
        if (!copied) detail::empty_file(s, f);
        return copied;
    });
}

}  // namespace board::records

// The command line's helpers: dump, replace all, integrity check.
#include "records/bulk.h"
#include "records/files.h"
#include "records/layout.h"
#include "records/operation.h"
#include "records/record_bytes.h"
#include "records/source_file.h"

namespace board::records {
namespace {

using detail::AttachedFile;
using detail::Statement;

// A handle opened for one helper and closed when it returns.
class TemporaryHandle {
  public:
    TemporaryHandle(Store& store, detail::State& s, std::string_view name, int record_length)
        : store_(store), s_(s), handle_(store.open_handle(name, record_length)) {}
    ~TemporaryHandle() {
        try {
            store_.close_handle(handle_);
        } catch (const Error&) {
            // The database was closed meanwhile: nothing is left to release.
        }
    }
    // A copy would close the same handle a second time.
    TemporaryHandle(const TemporaryHandle&) = delete;
    TemporaryHandle& operator=(const TemporaryHandle&) = delete;
    AttachedFile& file() const { return *detail::live_handle(s_, handle_).file; }

  private:
    Store& store_;
    detail::State& s_;
    RecordFile handle_;
};

// Two lower-case digits per byte, high half first: the bytes 0f a0 give "0fa0".
std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void check_schema(sqlite3* db, const std::string& schema, const std::string& label,
                  std::vector<std::string>& problems) {
    Statement check(db, "PRAGMA " + schema + ".integrity_check");
    while (check.step()) {
        const std::string line = check.text(0);
        if (line != "ok") problems.push_back(label + ": " + line);
    }
}

// Holds a file against its rule and record length: the stored length, the size of each record, the
// key kept in column k and, for a unique rule, repeated keys. Problems are collected, not thrown,
// so one bad record does not hide the next.
void check_records(sqlite3* db, const AttachedFile& f, std::vector<std::string>& problems) {
    // With an empty alias the length comes from the catalog; otherwise it is in the meta table of
    // the file's own schema, where a missing row counts as a mismatch.
    const bool length_kept =
        f.alias.empty() ? detail::catalog_length(db, f.name) == f.record_length : [&] {
            Statement meta(db, "SELECT record_length FROM " + f.alias + ".meta");
            return meta.step() && meta.int64(0) == f.record_length;
        }();
    if (!length_kept)
        problems.push_back(f.name + ": the stored record length is not " +
                           std::to_string(f.record_length));
    Statement rows(db, "SELECT id, k, data FROM " + f.table + " ORDER BY id");
    while (rows.step()) {
        const std::string where = f.name + ": record " + std::to_string(rows.int64(0));
        const auto data = rows.blob(2);
        if (data.size() > static_cast<std::size_t>(f.record_length))
            problems.push_back(where + " is longer than the record length");
        // The key is worked out again from the data. When the rule yields none, column k must be
        // null; otherwise it must hold exactly the same bytes.
        const auto key = detail::record_key(*f.rule, data);
        const auto stored = rows.blob(1);
        const bool matches =
            key ? !rows.is_null(1) && std::string_view(reinterpret_cast<const char*>(stored.data()),
                                                       stored.size()) == *key
                : rows.is_null(1);
        if (!matches) problems.push_back(where + " has a key 0 that does not match its bytes");
    }
    if (!f.rule->unique) return;
    // Gives one row per repeated key, so a key held by three records is reported once, with the
    // count 3.
    Statement repeated(db,
                       "SELECT k, count(*) FROM " + f.table + " GROUP BY k HAVING count(*) > 1");
    while (repeated.step()) {
        problems.push_back(f.name + ": the unique key " + hex(repeated.blob(0)) + " is held by " +
                           std::to_string(repeated.int64(1)) + " records");
    }
}

}  // namespace

// A file already in the state answers first. Otherwise the length comes from the catalog or, for a
// name kept as its own file, from that file in the store's directory, with nullopt when opening it
// yields nothing.
std::optional<int> Store::stored_record_length(std::string_view name) {
    detail::check_file_name(name);
    detail::State& s = open_state();
    if (const AttachedFile* f = detail::find_file(s, name)) return f->record_length;
    if (!detail::kept_as_own_file(name)) {
        try {
            return detail::catalog_length(s.db, name);
        } catch (const Error& error) {
            throw Error(std::string(name) + ": " + error.what());
        }
    }
    const auto source = detail::SourceFile::open(s.dir / name);
    if (!source) return std::nullopt;
    return source->record_length();
}

std::vector<Record> Store::dump_records(std::string_view name) {
    const auto length = stored_record_length(name);
    if (!length) throw Error(std::string(name) + ": no such record file");
    detail::State& s = open_state();
    // Opening a handle needs the record length, hence the lookup before it. Declared outside the
    // operation, the handle is closed after run_operation has returned or thrown.
    TemporaryHandle handle(*this, s, name, *length);
    return detail::run_operation(s, [&] {
        const AttachedFile& f = handle.file();
        Statement rows(s.db, "SELECT data FROM " + f.table + " ORDER BY id");
        std::vector<Record> records;
        while (rows.step()) {
            // The record gets its full length first, because the stored bytes may be fewer;
            // check_records objects only to longer ones.
            Record& record = records.emplace_back(static_cast<std::size_t>(*length));
            const auto data = rows.blob(0);
            detail::fill_record(record, data.data(), data.size());
        }
        return records;
    });
}

void Store::replace_all(std::string_view name, int record_length,
                        const std::vector<Record>& records) {
    detail::State& s = open_state();
    TemporaryHandle handle(*this, s, name, record_length);
    detail::run_operation(s, [&] {
        AttachedFile& f = handle.file();
        // release() is reached only when all records are in; a repeated unique key throws before
        // it. The number in that error counts from 1, so records[0] is record 1.
        detail::Savepoint all_or_nothing(s.db);
        detail::empty_file(s, f);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!detail::append_stored(f, records[i])) {
                throw Error(f.name + ": record " + std::to_string(i + 1) + " repeats a unique key");
            }
        }
        all_or_nothing.release();
    });
}

// The record checks cover the files listed in s.files, and an empty result means that no problem
// was found.
std::vector<std::string> Store::integrity_check() {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        std::vector<std::string> problems;
        check_schema(s.db, "main", detail::database_name, problems);
        for (const auto& [name, file] : s.files) {
            // Files without an alias have no schema of their own; the check of main has covered
            // their tables.
            if (!file->alias.empty()) check_schema(s.db, file->alias, name, problems);
            check_records(s.db, *file, problems);
        }
        return problems;
    });
}

}  // namespace board::records

#include "records/snapshot.h"

#include "records/files.h"
#include "records/layout.h"
#include "records/record_bytes.h"
#include "records/statement.h"

#include <sqlite3.h>

#include <optional>
#include <system_error>

namespace board::records {

using detail::Statement;

FileSnapshot::FileSnapshot(const std::filesystem::path& dir, std::string_view name) : name_(name) {
    // A name that is no record file reads as one that is missing, whatever
    // the database says of it.
    const Error missing(name_ + ": no such record file");
    try {
        detail::check_file_name(name);
    } catch (const Error&) {
        throw missing;
    }
    std::optional<int> length;
    std::string table;
    if (detail::kept_as_own_file(name)) {
        const std::filesystem::path file = dir / name;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) throw missing;
        // Opened for writing, though only read: a hot journal a crash left
        // behind must be rolled back first (as SourceFile does).
        open(file, SQLITE_OPEN_READWRITE);
        table = "main.rec";
        try {
            Statement meta(db_, "SELECT record_length FROM meta");
            if (meta.step()) length = static_cast<int>(meta.int64(0));
        } catch (const Error&) {
        }
    } else {
        open(dir / detail::database_name, SQLITE_OPEN_READONLY);
        table = "main." + detail::record_table(name);
        try {
            length = detail::catalog_length(db_, name);
        } catch (const Error&) {
        }
    }
    if (!length) {
        sqlite3_close(db_);
        throw missing;
    }
    record_length_ = *length;
    try {
        rows_ = std::make_unique<Statement>(db_, "SELECT id, data FROM " + table +
                                                     " WHERE id > ?1 ORDER BY id LIMIT ?2");
    } catch (const Error& error) {
        rows_.reset();
        sqlite3_close(db_);
        throw Error(name_ + ": " + error.what());
    }
}

FileSnapshot::~FileSnapshot() {
    rows_.reset();
    sqlite3_close(db_);
}

void FileSnapshot::open(const std::filesystem::path& file, int flags) {
    // Only one thread at a time reads through it: no SQLite mutexes.
    if (sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw Error(file.string() + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // The read transaction, and with its first read the snapshot, begins here.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw Error(file.string() + ": " + why);
    }
}

bool FileSnapshot::read_piece(std::size_t count, std::vector<Record>& out) {
    detail::ResetOnExit reset(*rows_);
    rows_->bind(1, after_id_);
    rows_->bind(2, static_cast<std::int64_t>(count));
    std::size_t read = 0;
    try {
        while (rows_->step()) {
            Record& record = out.emplace_back(static_cast<std::size_t>(record_length_));
            const auto data = rows_->blob(1);
            detail::fill_record(record, data.data(), data.size());
            after_id_ = rows_->int64(0);
            ++read;
        }
    } catch (const Error& error) {
        throw Error(name_ + ": " + error.what());
    }
    return read == count;
}

}  // namespace board::records

#include "records/source_file.h"

#include "records/statement.h"

#include <sqlite3.h>
#include <utility>

namespace board::records::detail {

std::optional<SourceFile> SourceFile::open(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    const std::string name = path.filename().string();
    sqlite3* db = nullptr;
    // Opened for writing, though only read: a hot journal a crash left behind
    // must be rolled back before the file can be read, which a read-only
    // connection refuses ("attempt to write a readonly database").
    const int rc = sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    SourceFile source(db, name);
    if (rc != SQLITE_OK) throw Error(name + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    try {
        Statement meta(db, "SELECT record_length FROM meta");
        Statement rec(db, "SELECT data FROM rec LIMIT 0");
        if (!meta.step()) throw Error("no record length");
        source.record_length_ = static_cast<int>(meta.int64(0));
    } catch (const Error& error) {
        throw Error(name + " is not a readable record file: " + error.what());
    }
    return source;
}

SourceFile::~SourceFile() {
    sqlite3_close(db_);
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), name_(std::move(other.name_)),
      record_length_(other.record_length_) {}

void SourceFile::for_each(const std::function<void(std::span<const std::uint8_t>)>& each) {
    // Failures of this connection become plain Errors; those of `each` pass.
    std::optional<Statement> rows;
    try {
        rows.emplace(db_, "SELECT data FROM rec ORDER BY id");
    } catch (const Error& error) {
        throw Error(name_ + ": " + error.what());
    }
    while (true) {
        bool row = false;
        try {
            row = rows->step();
        } catch (const Error& error) {
            throw Error(name_ + ": " + error.what());
        }
        if (!row) break;
        each(rows->blob(0));
    }
}

}  // namespace board::records::detail

/*
 * Turns SQLite's result codes into exceptions around one owned prepared statement. A caller binds
 * parameters, numbered from 1, steps until false, reads columns, numbered from 0, while a row is
 * current, and resets before the next run. Neither bound bytes nor returned blobs are copied, so
 * the caller's buffers must outlive the step and a blob must be used before the statement moves
 * on.
 */
#include "records/statement.h"

#include <sqlite3.h>
#include <utility>

namespace board::records::detail {

void throw_storage(sqlite3* db, std::string_view what) {
    std::string text(what);
    text += ": ";
    // The message belongs to the connection's latest call, so throw before making another one on
    // `db`.
    text += db ? sqlite3_errmsg(db) : "no database";
    throw StorageError(text);
}

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw_storage(db, sql);
}

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        // No destructor runs for a constructor that throws. Finalizing null does nothing, so the
        // error message survives for throw_storage.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw_storage(db, sql);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void Statement::reset() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    // sqlite3_reset alone would keep the bindings, and with them pointers to buffers the caller
    // may have freed.
    sqlite3_clear_bindings(stmt_);
}

void Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) throw_storage(db_, "bind");
}

void Statement::bind(int index, std::span<const std::uint8_t> bytes) {
    // An empty span may carry a null pointer, which sqlite3_bind_blob would store as NULL; an
    // empty key must stay distinct from no key.
    const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob(stmt_, index, bytes.data(),
                                                     static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) throw_storage(db_, "bind");
}

void Statement::bind(int index, std::string_view text_as_blob) {
    bind(index, std::span(reinterpret_cast<const std::uint8_t*>(text_as_blob.data()),
                          text_as_blob.size()));
}

void Statement::bind_null(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) throw_storage(db_, "bind");
}

void Statement::bind_text(int index, const std::string& text) {
    if (sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_STATIC) != SQLITE_OK)
        throw_storage(db_, "bind");
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Read the message before the reset, which may replace it.
    const std::string text = std::string(sqlite3_sql(stmt_)) + ": " + sqlite3_errmsg(db_);
    // Leaves the statement ready to be bound and run again after the failure.
    sqlite3_reset(stmt_);
    throw StorageError(text);
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::span<const std::uint8_t> Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // NULL and a zero-length blob both come back empty; is_null tells them apart.
    if (data == nullptr || size <= 0) return {};
    return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
    const unsigned char* data = sqlite3_column_text(stmt_, column);
    return data ? std::string(reinterpret_cast<const char*>(data)) : std::string();
}

}  // namespace board::records::detail

// A thin owner of a prepared SQLite statement; failures throw StorageError.
#pragma once

#include "records/store.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace board::records::detail {

// SQLite refused a statement. Raised inside a call, it fails the call.
class StorageError : public Error {
  public:
    using Error::Error;
};

// Throws StorageError: `what`, then SQLite's message for `db`.
[[noreturn]] void throw_storage(sqlite3* db, std::string_view what);
// Runs SQL without results. Throws StorageError.
void exec(sqlite3* db, const std::string& sql);

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    // Ready to run again, with no bindings.
    void reset();
    void bind(int index, std::int64_t value);
    // Binds a blob (a zero-length one for an empty span); the bytes must stay
    // valid until the statement has been stepped.
    void bind(int index, std::span<const std::uint8_t> bytes);
    void bind(int index, std::string_view text_as_blob);
    void bind_null(int index);
    void bind_text(int index, const std::string& text);
    // True for a row, false when done.
    bool step();
    std::int64_t int64(int column) const;
    std::span<const std::uint8_t> blob(int column) const;
    bool is_null(int column) const;
    std::string text(int column) const;

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when leaving the scope that ran it, so no statement stays
// active between record operations.
class ResetOnExit {
  public:
    explicit ResetOnExit(Statement& statement) : statement_(statement) {}
    ~ResetOnExit() { statement_.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

  private:
    Statement& statement_;
};

}  // namespace board::records::detail

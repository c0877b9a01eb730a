// A record file read through a connection of its own, for files
// that cannot be attached (the call's transaction is open) or need not be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct sqlite3;

namespace board::records::detail {

class SourceFile {
  public:
    // Opens `path`; nullopt when there is no such file. Throws Error (never
    // StorageError: the call's connection is not involved) when it cannot be
    // read as a record file.
    static std::optional<SourceFile> open(const std::filesystem::path& path);
    ~SourceFile();
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&&) = delete;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    int record_length() const { return record_length_; }
    // Calls `each` with the stored bytes of every record in physical order.
    // Errors thrown by `each` pass through unchanged.
    void for_each(const std::function<void(std::span<const std::uint8_t>)>& each);

  private:
    SourceFile(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {}
    sqlite3* db_ = nullptr;
    std::string name_;
    int record_length_ = 0;
};

}  // namespace board::records::detail

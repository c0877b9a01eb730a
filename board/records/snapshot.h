// One record file read as it stood at one moment, through a read-only
// connection of its own: the read transaction begun at the opening holds
// until the snapshot is let go, so every piece sees the same committed state
// whatever the board commits meanwhile (WAL lets this reader run beside the
// board's writer). It touches no Store, and so may be read on a thread other
// than the board's, by one thread at a time.
#pragma once

#include "records/store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace board::records {

namespace detail {
class Statement;
}

class FileSnapshot {
  public:
    // Takes the snapshot of record file `name` of the data directory `dir`
    // (absolute). Throws Error "NAME: no such record file" when the file is
    // missing or no record file, and Error when the database cannot be read.
    FileSnapshot(const std::filesystem::path& dir, std::string_view name);
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    int record_length() const { return record_length_; }
    // Appends up to `count` records, the next ones in physical order, at full
    // length; false once none is left. Throws Error.
    bool read_piece(std::size_t count, std::vector<Record>& out);

  private:
    void open(const std::filesystem::path& file, int flags);
    [[noreturn]] void fail(const std::string& what) const;

    std::string name_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<detail::Statement> rows_;
    int record_length_ = 0;
    std::int64_t after_id_ = 0;
};

}  // namespace board::records

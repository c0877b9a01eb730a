// Emptying a file and appending stored records: the work of the bulk
// replacements (replace_records and the command line's replace_all).
#pragma once

#include "records/state.h"

#include <cstdint>
#include <span>

namespace board::records::detail {

// Deletes every record of `f`. No handle has a current record on it after.
void empty_file(State& s, AttachedFile& f);
// Appends one record given as stored bytes (trailing zeros may be missing).
// False when it would repeat a unique key; Error when longer than a record.
bool append_stored(AttachedFile& f, std::span<const std::uint8_t> stored);

// A savepoint: released by release(), rolled back to when left without it.
class Savepoint {
  public:
    explicit Savepoint(sqlite3* db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();

  private:
    sqlite3* db_;
    bool released_ = false;
};

}  // namespace board::records::detail

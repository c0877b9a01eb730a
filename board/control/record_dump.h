// `records dump FILE`: one record a line in lower-case hex, read in bounded
// pieces so that neither the dump's memory nor a piece's time grows with the
// file. The records are those of one snapshot, taken when the dump begins
// (records/snapshot.h): a call committed meanwhile shows in none of them or,
// had it committed before, in all. The dump reads nothing through the board,
// so a server reads it on a thread of its own.
#pragma once

#include "control/commands.h"
#include "records/snapshot.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace board::control {

class RecordDump : public PiecedOutput {
  public:
    // Takes the snapshot of file `name` in the data directory `dir`; throws
    // records::Error when it is missing or not a record file.
    RecordDump(const std::filesystem::path& dir, const std::string& name);

    Result<bool> next(std::string& out) override;
    bool stands_apart() const override { return true; }

  private:
    records::FileSnapshot snapshot_;
    std::size_t per_piece_ = 1;
    bool done_ = false;
};

}  // namespace board::control

// `records dump FILE`: one record a line in lower-case hex, read in bounded
// pieces so that neither the dump's memory nor a piece's time grows with the
// file. Through a running server the pieces are read between the callers'
// turns; the dump holds the records up to the last one there when it began,
// each as it stood when its piece was read.
#pragma once

#include "control/commands.h"
#include "records/store.h"

#include <cstdint>
#include <string>

namespace board::control {

class RecordDump : public PiecedOutput {
  public:
    // Opens the file; throws records::Error when it is missing or not a
    // record file. The store must be outside a transaction that has already
    // read or written (a file is attached only then).
    RecordDump(records::Store& store, const std::string& name);
    ~RecordDump() override;
    RecordDump(const RecordDump&) = delete;
    RecordDump& operator=(const RecordDump&) = delete;

    Result<bool> next(std::string& out) override;

  private:
    records::Store& store_;
    RecordFile handle_ = nullptr;
    std::size_t per_piece_ = 1;
    std::int64_t after_ = 0;
    std::int64_t last_ = 0;
    bool done_ = false;
};

}  // namespace board::control

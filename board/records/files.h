// The record files in use (tables of board.db, or attached files of their
// own) and the handles on them.
#pragma once

#include "records/state.h"

#include <string_view>

namespace board::records::detail {

// The handle behind `file`; throws Error when it is not an open handle.
RecordFileHandle& live_handle(State& s, RecordFile file);
// The file `name` in use, or null.
AttachedFile* find_file(State& s, std::string_view name);
// Throws Error unless `name` is a plain file name fit for a record file.
void check_file_name(std::string_view name);
// Lets go of every file no handle uses (detaching a file of its own). Only
// outside a transaction; a failed DETACH is a diagnostic and leaves the file
// attached.
void detach_unused(State& s);

}  // namespace board::records::detail

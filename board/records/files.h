// Attaching record files to the connection and the handles on them.
#pragma once

#include "records/state.h"

#include <string_view>

namespace board::records::detail {

// The handle behind `file`; throws Error when it is not an open handle.
RecordFileHandle& live_handle(State& s, RecordFile file);
// The attached file `name`, or null.
AttachedFile* find_file(State& s, std::string_view name);
// Throws Error unless `name` is a plain file name fit for a record file.
void check_file_name(std::string_view name);
// Detaches every file no handle uses. Only outside a transaction; failures
// are diagnostics and leave the file attached.
void detach_unused(State& s);

}  // namespace board::records::detail

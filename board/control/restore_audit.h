// A restore keeps the audit trail: the entries the replaced board wrote
// since the backup was taken follow the backup's own, in their order.
#pragma once

#include "core/result.h"

#include <filesystem>

namespace board::control {

// Appends to `restored`'s trail the entries of `replaced` (a board.db) from
// the first one the restored trail does not hold at the same place; nothing
// when `replaced` is missing or holds no trail.
Status keep_audit_entries(const std::filesystem::path& restored,
                          const std::filesystem::path& replaced);

}  // namespace board::control

// Reads the compiled form (see mcv_format.h) back into a table, refusing any
// file that is truncated, oversized, damaged or breaks the entry rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "messages/message_table.h"

namespace board::messages {

struct LoadResult {
    std::optional<MessageTable> table;
    std::string error;  // "quendril.mcv: what is wrong"; empty when loaded

    bool ok() const { return table.has_value(); }
};

// `file_name` names the file in errors and in the table's diagnostics.
LoadResult decode_mcv(std::string_view bytes, std::string file_name);

}  // namespace board::messages

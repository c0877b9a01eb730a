// Reads the compiled form (see mcv_format.h) back into a table, refusing any
// file that is truncated, oversized, damaged or breaks the entry rules.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "messages/message_table.h"

namespace board::messages {

// `file_name` names the file in errors ("quendril.mcv: what is wrong") and in
// the table's diagnostics.
Result<MessageTable> decode_mcv(std::string_view bytes, std::string file_name);

}  // namespace board::messages

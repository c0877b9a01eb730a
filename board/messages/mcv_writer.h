// Writes entries in the compiled form (see mcv_format.h).
#pragma once

#include <string>
#include <vector>

#include "messages/entry.h"

namespace board::messages {

// The bytes of a compiled file holding `entries` (valid, numbers unique),
// sorted by number.
std::string encode_mcv(std::vector<Entry> entries);

}  // namespace board::messages

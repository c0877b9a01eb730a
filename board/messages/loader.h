// Loads a compiled message file (NAME.mcv).
#pragma once

#include <filesystem>

#include "messages/mcv_reader.h"

namespace board::messages {

// The table of the file; its diagnostics are named by the file's name alone
// (e.g. "quendril.mcv"). A missing, truncated or damaged file is an error.
Result<MessageTable> load(const std::filesystem::path& compiled);

}  // namespace board::messages

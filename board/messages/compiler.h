// Compiles a message-file source (NAME.msg) into its compiled form (NAME.mcv).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace board::messages {

// A source larger than this is refused unread.
constexpr std::size_t MAX_SOURCE_SIZE = 16u << 20;

// Compiles a source held in memory into the compiled file's bytes; `file_name`
// names it in the error text ("file:line: what is wrong").
Result<std::string> compile_text(std::string_view source, std::string_view file_name);

// Compiles `source` into `compiled`. On any fault the old compiled file stays
// as it was.
Status compile(const std::filesystem::path& source, const std::filesystem::path& compiled);

// Compiles when `compiled` is missing or older than `source`; the value says
// whether the source was compiled just now. A missing source with a compiled
// file present is fine: the compiled file is used.
Result<bool> ensure_compiled(const std::filesystem::path& source,
                             const std::filesystem::path& compiled);

}  // namespace board::messages

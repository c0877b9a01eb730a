// Compiles a message-file source (NAME.msg) into its compiled form (NAME.mcv).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "messages/status.h"

namespace board::messages {

// A source larger than this is refused unread.
constexpr std::size_t MAX_SOURCE_SIZE = 16u << 20;

struct CompiledText {
    std::string bytes;  // the compiled file
    std::string error;  // "file:line: what is wrong"; empty when compiled

    bool ok() const { return error.empty(); }
};

// Compiles a source held in memory; `file_name` names it in the error text.
CompiledText compile_text(std::string_view source, std::string_view file_name);

// Compiles `source` into `compiled`. On any fault the old compiled file stays
// as it was.
Status compile(const std::filesystem::path& source, const std::filesystem::path& compiled);

struct EnsureResult {
    bool compiled = false;  // the source was compiled just now
    std::string error;

    bool ok() const { return error.empty(); }
};

// Compiles when `compiled` is missing or older than `source`. A missing
// source with a compiled file present is fine: the compiled file is used.
EnsureResult ensure_compiled(const std::filesystem::path& source,
                             const std::filesystem::path& compiled);

}  // namespace board::messages

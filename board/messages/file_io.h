// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "messages/status.h"

namespace board::messages {

struct FileText {
    std::optional<std::string> bytes;  // absent when unreadable or too large
    std::string error;                 // why, naming the path
};

FileText read_file(const std::filesystem::path& path, std::size_t max_size);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`; on any failure `path` is left as it was.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace board::messages

// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace board::messages {

// The whole file; fails, naming the path, when unreadable or too large.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`; on any failure `path` is left as it was.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace board::messages

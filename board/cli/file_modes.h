// What the board creates is for its owner only; a file of the data directory
// that others may read (made before, or loosened since) is named at start.
#pragma once

#include <filesystem>

namespace board::cli {

// Every file the process creates from here on is closed to others.
void create_files_for_owner_only();
// One line on standard error per file under `dir` that others than its
// owner may read.
void warn_of_files_open_to_others(const std::filesystem::path& dir);

}  // namespace board::cli

// Which files of a data directory a backup holds, and how they are copied.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace board::control {

// The board's database, taken through its live connection.
inline constexpr const char* BOARD_DATABASE = "board.db";

// True when `file` begins with SQLite's header.
bool is_sqlite_file(const std::filesystem::path& file);

// The SQLite files of `dir` other than board.db (the raffle template, and any
// other a module keeps), by name.
std::vector<std::filesystem::path> other_databases(const std::filesystem::path& dir);

// The plain files a backup copies: board.toml, the definition files (*.MDF)
// and the message sources (*.msg).
std::vector<std::filesystem::path> plain_files(const std::filesystem::path& dir);

// Makes `dir` as a new folder of mode 700; refused when it exists.
Status make_new_folder(const std::filesystem::path& dir);

// Copies `from` to the new file `to`, mode 600.
Status copy_private(const std::filesystem::path& from, const std::filesystem::path& to);

// A database file's companions that SQLite may leave beside it.
std::vector<std::filesystem::path> with_companions(const std::filesystem::path& file);

}  // namespace board::control

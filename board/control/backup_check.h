// Whether a backup folder holds a board that `serve` would start: sound
// databases of the board's own schema, a board.toml that loads, definition
// files whose libraries start, and the texts they name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace board::control {

// The problems of the backup files in `folder`, one text each; empty when
// every file is sound: SQLite's integrity check of each database and its
// schema, no record longer than its file's stored record length, a
// board.toml that loads, each definition file read and its library (in
// `library_dir`) holding its routines, each message source it names a file
// of the folder that compiles.
std::vector<std::string> check_backup(const std::filesystem::path& folder,
                                      const std::filesystem::path& library_dir);

}  // namespace board::control

// Where the board's installation lies (relative to its own program, so a
// build tree and an installed copy behave alike), and the first start of a
// data directory.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string>

namespace board::cli {

struct Installation {
    std::filesystem::path files;      // QUENDRIL.MDF, quendril.msg
    std::filesystem::path libraries;  // libquendril.so
};

Installation find_installation();
// Creates the data directory (owner only) with board.toml and the
// installation's files, and brings a sysop's quendril.msg up to date with
// entries it lacks. Fails with one line when it cannot.
Status prepare_data_directory(const std::filesystem::path& dir, const Installation& inst);

}  // namespace board::cli

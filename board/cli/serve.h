// `serve`: the board put together from board.toml and the command line (its
// modules, the front ends, the server) and served until it is stopped.
#pragma once

#include "cli/installation.h"
#include "cli/options.h"

#include <filesystem>

namespace board::cli {

// The exit status: 0 after a clean stop, 1 when the board cannot serve.
int serve(const std::filesystem::path& data_dir, const Installation& inst, const Parsed& options);

}  // namespace board::cli

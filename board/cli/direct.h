// Commands carried out on the files of a data directory that no server
// serves.
#pragma once

#include "cli/installation.h"
#include "control/commands.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board::cli {

// Standard output goes to `write_out` as it comes; the result keeps the
// status and standard error. `input` is the dump a `records load` reads,
// read by the caller before the directory is taken, so that a dump of the
// same directory can be piped into it.
control::CommandResult run_directly(const std::filesystem::path& data_dir, const Installation& inst,
                                    const std::vector<std::string>& args,
                                    const std::function<void(std::string_view)>& write_out,
                                    const std::string& input = {});

}  // namespace board::cli

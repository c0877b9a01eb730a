// Commands carried out on the files of a data directory that no server
// serves, and the `serve` command itself.
#pragma once

#include "cli/installation.h"
#include "control/commands.h"

#include <filesystem>
#include <string>
#include <vector>

namespace board::cli {

int serve(const std::filesystem::path& data_dir, const Installation& inst,
          const std::vector<std::string>& args);
control::CommandResult run_directly(const std::filesystem::path& data_dir, const Installation& inst,
                                    const std::vector<std::string>& args);

}  // namespace board::cli

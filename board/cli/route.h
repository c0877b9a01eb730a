// A command goes to the server serving the data directory, or, when none
// does, is carried out here on its files.
#pragma once

#include "cli/installation.h"
#include "control/commands.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board::cli {

control::CommandResult run_anywhere(const std::filesystem::path& data_dir, const Installation& inst,
                                    const std::vector<std::string>& args,
                                    const std::function<void(std::string_view)>& write_out,
                                    const std::string& input = {});

}  // namespace board::cli

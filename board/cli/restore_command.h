// `restore SRC [--yes]`, carried out on the files of a data directory.
#pragma once

#include "control/commands.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board::cli {

// The caller holds the directory's lock: no server serves it; the backup's
// definition files are checked against the libraries of `library_dir`. Standard
// output goes to `write_out`; the result keeps the status and standard error.
control::CommandResult restore_command(const std::filesystem::path& data_dir,
                                       const std::filesystem::path& library_dir,
                                       const std::vector<std::string>& args,
                                       const std::function<void(std::string_view)>& write_out);

}  // namespace board::cli

// The command line's side of the control socket.
#pragma once

#include "control/commands.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board::cli {

// Sends the command to the server serving `data_dir`; false when none does.
// Standard output goes to `write_out` piece by piece as the server sends it;
// the result keeps the status and standard error.
bool send_to_server(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                    const std::function<void(std::string_view)>& write_out,
                    control::CommandResult& result);

}  // namespace board::cli

// The command line's side of the control socket.
#pragma once

#include "control/commands.h"

#include <filesystem>
#include <string>
#include <vector>

namespace board::cli {

// Sends the command to the server serving `data_dir`; false when none does.
bool send_to_server(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                    control::CommandResult& result);

}  // namespace board::cli

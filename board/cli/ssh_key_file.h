// `user set --ssh-key-file FILE`: the file is read here, where the sysop
// named it, and its keys go on to the command as text.
#pragma once

#include "core/result.h"

#include <string>
#include <vector>

namespace board::cli {

// Replaces "--ssh-key-file FILE" in `args` with the command's "--ssh-keys
// LINES"; fails naming the file and line when it holds no public keys.
Status read_ssh_key_file(std::vector<std::string>& args);

}  // namespace board::cli

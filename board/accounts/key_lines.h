// How public keys travel to the sysop's command: one key a line,
// "TYPE BASE64". The command line reads and checks the key file; the board
// takes the lines as they come.
#pragma once

#include "accounts/ssh_keys.h"
#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace board::accounts {

std::string key_lines(const std::vector<PublicKey>& keys);

// The keys of `lines`; a line that is not a type and a base64 blob fails,
// naming the line.
Result<std::vector<PublicKey>> read_key_lines(std::string_view lines);

}  // namespace board::accounts

// Public keys in the form of OpenSSH's authorized_keys files: one key a
// line, "TYPE BASE64 [comment]"; blank lines and # comments are skipped.
#pragma once

#include "accounts/ssh_keys.h"
#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace board::ssh {

// The keys of `text`; a line that is no public key fails, naming the line.
Result<std::vector<accounts::PublicKey>> parse_authorized_keys(std::string_view text);

}  // namespace board::ssh

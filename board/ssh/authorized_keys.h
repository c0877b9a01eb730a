// Public keys in the form of OpenSSH's authorized_keys files: one key a
// line, "TYPE BASE64 [comment]"; blank lines and # comments are skipped.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace board::ssh {

struct PublicKey {
    std::string type;    // as libssh names it, e.g. "ssh-ed25519"
    std::string base64;  // the key's blob, as libssh writes it
    bool operator==(const PublicKey&) const = default;
};

// The keys of `text`; a line that is no public key fails, naming the line.
Result<std::vector<PublicKey>> parse_authorized_keys(std::string_view text);

// One key a line, "TYPE BASE64": how keys travel to the command.
std::string key_lines(const std::vector<PublicKey>& keys);

}  // namespace board::ssh

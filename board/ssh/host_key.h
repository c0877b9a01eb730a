// The board's SSH host key: made once, at the first start, in the data
// directory, and never changed afterwards, so that callers' known_hosts
// entries stay right.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string>

namespace board::ssh {

inline constexpr const char* HOST_KEY_FILE = "ssh_host_ed25519_key";

struct HostKey {
    std::filesystem::path path;
    std::string fingerprint;  // "SHA256:..." as OpenSSH shows it
};

// Reads DIR/ssh_host_ed25519_key, making it (mode 600) when it is missing.
Result<HostKey> load_or_make_host_key(const std::filesystem::path& data_dir);

}  // namespace board::ssh

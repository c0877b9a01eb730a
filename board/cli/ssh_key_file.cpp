#include "cli/ssh_key_file.h"

#include "accounts/key_lines.h"
#include "ssh/authorized_keys.h"

#include <fstream>
#include <sstream>

namespace board::cli {

Status read_ssh_key_file(std::vector<std::string>& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--ssh-key-file") continue;
        const std::string file = args[i + 1];
        std::ifstream in(file, std::ios::binary);
        if (!in) return failure(file + ": cannot be read");
        std::ostringstream text;
        text << in.rdbuf();
        // A key file is a few lines; a large file is not one.
        if (text.str().size() > 1024 * 1024) return failure(file + ": too large for a key file");
        auto keys = ssh::parse_authorized_keys(text.str());
        if (!keys) return failure(file + ": " + keys.error());
        args[i] = "--ssh-keys";
        args[i + 1] = accounts::key_lines(*keys);
    }
    return {};
}

}  // namespace board::cli

#include "cli/ssh_key_file.h"

#include "accounts/key_lines.h"
#include "ssh/authorized_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board::cli {

namespace {

// A key file is a few lines: larger files, and more keys, are no key file.
constexpr off_t MAX_KEY_FILE_BYTES = 1024 * 1024;
constexpr std::size_t MAX_KEYS = 100;

// The text of `file`, a regular file of at most MAX_KEY_FILE_BYTES. It is
// opened without waiting, so that a FIFO or a device never holds it.
Result<std::string> read_key_file(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(file + ": cannot be read");
    struct stat st {};
    std::string text;
    std::string why;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (st.st_size > MAX_KEY_FILE_BYTES) {
        why = "too large for a key file (1 MiB at most)";
    } else {
        char buf[64 * 1024];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0) {
                why = "cannot be read";
                break;
            }
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > static_cast<std::size_t>(MAX_KEY_FILE_BYTES)) {
                why = "too large for a key file (1 MiB at most)";
                break;
            }
        }
    }
    close(fd);
    if (!why.empty()) return failure(file + ": " + why);
    return text;
}

}  // namespace

Status read_ssh_key_file(std::vector<std::string>& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--ssh-key-file") continue;
        const std::string file = args[i + 1];
        auto text = read_key_file(file);
        if (!text) return failure(text.error());
        auto keys = ssh::parse_authorized_keys(*text);
        if (!keys) return failure(file + ": " + keys.error());
        if (keys->size() > MAX_KEYS)
            return failure(file + ": holds " + std::to_string(keys->size()) + " keys; at most " +
                           std::to_string(MAX_KEYS) + " are taken");
        args[i] = "--ssh-keys";
        args[i + 1] = accounts::key_lines(*keys);
    }
    return {};
}

}  // namespace board::cli

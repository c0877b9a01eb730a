/*
 * Narrows the process's file mask and looks through a directory tree for regular files that group
 * or others may read.
 */
#include "cli/file_modes.h"

#include "core/log_line.h"

#include <cstdio>
#include <sys/stat.h>

namespace board::cli {

namespace fs = std::filesystem;

// A file asked for with mode 0666 comes out as 0600.
void create_files_for_owner_only() {
    // Databases, journals, AUDIT.LOG, the compiled messages, dumps: the user
    // file holds password hashes.
    umask(077);
}

void warn_of_files_open_to_others(const fs::path& dir) {
    std::error_code ec;
    // An error ends the walk without throwing, so a missing directory gives no lines.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // lstat looks at a symbolic link itself, so links are passed over.
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if ((st.st_mode & (S_IRGRP | S_IROTH)) == 0) continue;
        log_event("%s can be read by others (mode %03o): chmod 600 it", it->path().c_str(),
                  static_cast<unsigned>(st.st_mode & 0777));
    }
}

}  // namespace board::cli

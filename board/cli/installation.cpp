#include "cli/installation.h"

#include "config/board_config.h"
#include "messages/merge.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace board::cli {

namespace fs = std::filesystem;

Installation find_installation() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path prefix = exe.parent_path().parent_path();
    Installation inst;
    // Installed: PREFIX/bin, PREFIX/share/quendril and PREFIX/lib/quendril
    // (or the library folder the build was configured with, e.g.
    // lib/x86_64-linux-gnu/quendril).
    if (fs::is_directory(prefix / QUENDRIL_INSTALL_DATADIR)) {
        inst.files = prefix / QUENDRIL_INSTALL_DATADIR;
        inst.libraries = prefix / QUENDRIL_INSTALL_LIBDIR;
        return inst;
    }
    // A build tree: BUILD/bin and BUILD/lib, with the sources' install folder.
    inst.files = QUENDRIL_SOURCE_INSTALL_DIR;
    inst.libraries = prefix / "lib";
    return inst;
}

Status prepare_data_directory(const fs::path& dir, const Installation& inst) {
    std::error_code ec;
    if (!fs::exists(dir)) {
        fs::create_directories(dir, ec);
        if (ec) {
            return failure(dir.string() + ": cannot be created: " + ec.message());
        }
        fs::permissions(dir, fs::perms::owner_all, ec);
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return failure(dir.string() + ": not a directory");
    }
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        return failure(dir.string() +
                       ": must belong to this user and be closed to others (chmod 700)");
    }
    // Writes board.toml when missing.
    if (auto settings = config::load(dir); !settings) return failure(settings.error());
    for (const char* name : {"QUENDRIL.MDF", "quendril.msg"}) {
        const fs::path target = dir / name, source = inst.files / name;
        if (!fs::exists(target)) {
            fs::copy_file(source, target, ec);
            if (ec) {
                return failure(target.string() + ": cannot be copied from " + source.string());
            }
            // A copy takes the installation's mode; the data directory's files
            // are the owner's alone.
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
        }
    }
    // A sysop's quendril.msg is never overwritten; entries a newer
    // installation has are added to it.
    auto merged = messages::merge_source_files(inst.files / "quendril.msg", dir / "quendril.msg");
    if (!merged) return failure(merged.error());
    if (!merged->added.empty())
        std::fprintf(stderr, "quendril-board: %s\n",
                     messages::merge_warning("quendril.msg", merged->added).c_str());
    return {};
}

}  // namespace board::cli

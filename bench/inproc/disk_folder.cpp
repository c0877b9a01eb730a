/*
 * Picks the parent folder for benchmark files and refuses one held in memory, for DiskFolder and
 * disk_board alike.
 */
#include "disk_folder.h"

#include <cstdlib>
#include <stdexcept>

namespace bench {

namespace fs = std::filesystem;

namespace {

fs::path disk_base() {
    const char* env = std::getenv("LUMBOLA_BENCH_TMP");
    const fs::path base = env != nullptr && *env != '\0' ? fs::path(env) : fs::path("/tmp");
    if (testing_support::TempDir::memory_backed(base))
        throw std::runtime_error(base.string() +
                                 " is memory-backed; set LUMBOLA_BENCH_TMP to a disk folder");
    return base;
}

}  // namespace

// disk_base runs before the TempDir constructor, so a refused location throws before a folder is
// made there.
DiskFolder::DiskFolder(std::string_view prefix) : TempDir(prefix, disk_base()) {}

testing_support::TestBoardOptions disk_board(int lines) {
    testing_support::TestBoardOptions options;
    options.lines = lines;
    options.parent = disk_base();
    return options;
}

}  // namespace bench

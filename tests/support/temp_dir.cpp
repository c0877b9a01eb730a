/*
 * Creates a uniquely named directory and removes the whole tree on destruction. Static helpers
 * choose a memory-backed place for it, check what a directory lies on, and read or write whole
 * files as raw bytes.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/vfs.h>

namespace testing_support {

namespace {
constexpr long TMPFS_MAGIC = 0x01021994;
constexpr long RAMFS_MAGIC = 0x858458f6;
}  // namespace

TempDir::TempDir(std::string_view prefix, const fs::path& base) {
    const fs::path where = base.empty() ? fs::temp_directory_path() : base;
    std::string templ = (where / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes the chosen letters over the X's in this buffer, so afterwards `templ` holds
    // the real name.
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + templ + " failed");
    path_ = templ;
}

TempDir::~TempDir() {
    if (std::getenv("QUENDRIL_KEEP") != nullptr) return;
    // The error_code form does not throw on a file system error; an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path TempDir::memory_base() {
    return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

bool TempDir::memory_backed(const fs::path& dir) {
    struct statfs st {};
    return statfs(dir.c_str(), &st) == 0 && (st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC);
}

void TempDir::write(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const fs::path& file) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support

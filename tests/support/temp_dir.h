// A fresh directory, made with mkdtemp and removed with everything in it when
// the object goes, unless QUENDRIL_KEEP is set (to look at it after a failure).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

namespace fs = std::filesystem;

class TempDir {
  public:
    // A folder named `prefix`-XXXXXX in `base` (the system's temporary
    // directory when empty).
    explicit TempDir(std::string_view prefix = "quendril-test", const fs::path& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view name) const { return path_ / name; }

    // /dev/shm when the machine has it, else the system's temporary directory:
    // for tests that commit often and do not care about a real disk.
    static fs::path memory_base();
    // True when `dir` lies on tmpfs or ramfs, where a flush costs nothing.
    static bool memory_backed(const fs::path& dir);

    static void write(const fs::path& file, std::string_view bytes);
    static std::string read(const fs::path& file);

  private:
    fs::path path_;
};

}  // namespace testing_support

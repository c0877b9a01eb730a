// Held while this process works on the data directory: one server, or one
// command working on the files, at a time.
#pragma once

#include <filesystem>

namespace board::cli {

class DirectoryLock {
  public:
    // Waits up to `wait_seconds` for another holder to let go (a command waits
    // a few seconds for another to finish, a dump piped into a load, say; the
    // server does not wait).
    DirectoryLock(const std::filesystem::path& dir, int wait_seconds);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace board::cli

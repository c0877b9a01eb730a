/*
 * Takes an exclusive flock on board.lock, retrying until it is held or the wait ends.
 */
#include "cli/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace board::cli {

DirectoryLock::DirectoryLock(const std::filesystem::path& dir, int wait_seconds) {
    fd_ = open((dir / "board.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (int tries = 0; fd_ >= 0 && !held_; ++tries) {
        held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
        // A wait of 0 tries once; 10 allows 100 sleeps of 100 ms.
        if (held_ || tries >= wait_seconds * 10) break;
        usleep(100'000);
    }
}

DirectoryLock::~DirectoryLock() {
    // Closing the descriptor lets go of the flock.
    if (fd_ >= 0) close(fd_);
}

}  // namespace board::cli

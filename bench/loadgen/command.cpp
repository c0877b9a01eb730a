/*
 * Runs a shell command as a child process with a pidfd an event loop can watch; succeeded()
 * collects the exit status once and remembers it.
 */
#include "command.h"

#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace loadgen {

Command::Command(const std::string& text) {
    std::string sh = "sh", c = "-c", body = text;
    char* argv[] = {sh.data(), c.data(), body.data(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start: " + text);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        // A throwing constructor skips the destructor, so the child is waited for here.
        succeeded();
        throw std::runtime_error("pidfd_open failed");
    }
}

Command::~Command() {
    succeeded();
    if (pidfd_ >= 0) close(pidfd_);
}

// Blocks until exit; later calls, the destructor's included, return the stored result.
bool Command::succeeded() {
    if (!reaped_) {
        reaped_ = true;
        int status = 0;
        ok_ = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok_;
}

}  // namespace loadgen

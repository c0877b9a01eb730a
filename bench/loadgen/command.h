// A shell command the load generator runs beside a phase, such as the sysop's
// cleanup, with a descriptor that becomes readable when it exits.
#pragma once

#include <string>
#include <sys/types.h>

namespace loadgen {

class Command {
  public:
    // Starts `sh -c text`.
    explicit Command(const std::string& text);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // A pidfd: readable once the command has exited.
    int fd() const { return pidfd_; }
    // Waits for the command; true when it exited with status 0.
    bool succeeded();

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    bool ok_ = false;
};

}  // namespace loadgen

// The real board program in a test: one-off commands, and a server that can be
// started, killed and started again on the same data directory.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace crash {

namespace fs = std::filesystem;

// A new folder under `base` (by default /tmp, a real disk: durability is what
// the kill test is about), mode 700; removed by the destructor unless
// QUENDRIL_KEEP is set.
class WorkFolder {
  public:
    explicit WorkFolder(const char* prefix, const fs::path& base = "/tmp");
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A TCP port on 127.0.0.1 that nobody listens on right now.
int free_port();

struct CommandResult {
    int status = -1;  // exit code, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `quendril-board --data DATA ARGS...` to its end, with `input` as its
// standard input and `env` ("NAME=value") added to the environment.
CommandResult run_board(const fs::path& data, const std::vector<std::string>& args,
                        const std::string& input = "", const std::vector<std::string>& env = {});

// `quendril-board serve` on a data directory; its standard error goes to a
// numbered log file beside the directory.
class BoardServer {
  public:
    BoardServer(fs::path data, int port, std::vector<std::string> options = {},
                std::vector<std::string> env = {});
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // Starts the server; with `wait_ready`, returns once it serves (false, the
    // reason in `error`, when it ends or stays silent first).
    bool start(std::string& error, bool wait_ready = true);
    void kill();  // SIGKILL, then reaped
    int stop();   // SIGTERM: the exit status
    int wait();   // the exit status once it ends by itself
    bool running() const { return pid_ > 0; }
    std::string log() const;  // standard error of the latest start
    int port() const { return port_; }
    int status() const { return status_; }  // exit status of the last run that ended

  private:
    fs::path data_;
    int port_;
    std::vector<std::string> options_;
    std::vector<std::string> env_;
    pid_t pid_ = -1;
    int status_ = -1;
    int starts_ = 0;
    fs::path log_;
};

}  // namespace crash

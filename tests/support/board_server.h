// The real board program in a test: one-off commands, and `quendril-board
// serve` on a data directory and port, started, stopped, killed and started
// again. A program it starts dies with the thread that started it.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// A TCP port on 127.0.0.1 that nobody listens on right now.
int free_port();

struct CommandResult {
    int status = -1;  // exit code, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `quendril-board --data DATA ARGS...` to its end, with `input` as its
// standard input and `env` ("NAME=value") in its environment, replacing what
// this process has of the same names. Its files are kept beside DATA.
CommandResult run_board(const fs::path& data, const std::vector<std::string>& args,
                        const std::string& input = "", const std::vector<std::string>& env = {});

// Replaces the line `KEY = ...` of DATA/board.toml with `KEY = VALUE`;
// throws when the file has no such line.
void set_board_option(const fs::path& data, const std::string& key, const std::string& value);

// For BoardServer: a port it picks itself, and picks again when another
// program takes it before the server listens (read it with port()).
inline constexpr int any_port = 0;

// `quendril-board --data DATA serve --port PORT OPTIONS...`; its standard
// error goes to a numbered log file beside the data directory.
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
    // SIGTERM: the exit status; -1 when none runs or it did not end in time
    // (it is killed then).
    int stop();
    int wait();  // the exit status once it ends by itself
    // Sends `signal` to the running server; false when none runs.
    bool signal(int signal);
    // Whether it runs now; a server that ended is reaped here.
    bool running();
    std::string log() const;  // standard error of the latest start
    int port() const { return port_; }
    // For the next start; any_port picks one as the constructor does.
    void set_port(int port);
    int status() const { return status_; }  // exit status of the last run that ended
    // Resident memory of the server in KiB, 0 when unknown.
    long rss_kib() const;

  private:
    bool start_once(std::string& error, bool wait_ready);
    void ended(int status);

    fs::path data_;
    int port_;
    bool picks_port_ = false;  // until it first serves on the port it picked
    std::vector<std::string> options_;
    std::vector<std::string> env_;
    pid_t pid_ = -1;
    int status_ = -1;
    int starts_ = 0;
    fs::path log_;
};

}  // namespace testing_support

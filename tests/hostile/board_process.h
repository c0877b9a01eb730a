// The real `quendril-board` as a subprocess: a temporary data directory, the
// command line's commands, and `serve` on a free port. The server dies with
// the test process, and the directory goes with this object.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hostile {

struct CommandOutput {
    int status = -1;
    std::string out;
    std::string err;
};

class BoardProcess {
  public:
    BoardProcess();
    ~BoardProcess();
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // Replaces `key = ...` in board.toml before the start.
    void set_option(const std::string& key, const std::string& value);
    // `quendril-board --data DIR ARGS...` with `input` on standard input.
    CommandOutput command(const std::vector<std::string>& args, const std::string& input = "");
    // Starts `serve --lines LINES`; false with the server's output in `error`.
    bool start(int lines, std::string& error);
    // SIGTERM; true when the server ended by itself with status 0.
    bool stop(std::string& error);
    bool running();
    int port() const { return port_; }
    // Resident memory of the server in KiB, 0 when unknown.
    long rss_kib() const;
    std::string server_log() const;
    const std::filesystem::path& data_dir() const { return data_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path data_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace hostile

// The board of one hostile case: `quendril-board` on a temporary data
// directory, its settings changed before the start, served on a free port
// with ASan's quarantine kept small (it would count as memory the board holds).
#pragma once

#include "board_server.h"
#include "temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

using CommandOutput = testing_support::CommandResult;

class BoardProcess {
  public:
    BoardProcess();

    // Replaces `key = ...` in board.toml before the start.
    void set_option(const std::string& key, const std::string& value);
    // `quendril-board --data DIR ARGS...` with `input` on standard input.
    CommandOutput command(const std::vector<std::string>& args, const std::string& input = "");
    // Serves SSH too from the next start, on a port of its own.
    void serve_ssh() { ssh_ = true; }
    void serve_web() { web_ = true; }  // the web front end too, on a port of its own
    // Starts `serve --lines LINES`; false with the server's output in `error`.
    bool start(int lines, std::string& error);
    // SIGTERM; true when the server ended by itself with status 0.
    bool stop(std::string& error);
    bool running() { return server_ && server_->running(); }
    int port() const { return server_ ? server_->port() : 0; }
    int ssh_port() const { return ssh_port_; }
    int web_port() const { return web_port_; }
    long rss_kib() const { return server_ ? server_->rss_kib() : 0; }
    std::string server_log() const { return server_ ? server_->log() : std::string(); }
    const std::filesystem::path& data_dir() const { return data_; }

  private:
    testing_support::TempDir dir_{"hostile", "/tmp"};
    std::filesystem::path data_ = dir_ / "var";
    std::vector<std::string> env_;
    std::optional<testing_support::BoardServer> server_;
    bool ssh_ = false;
    int ssh_port_ = 0;
    bool web_ = false;
    int web_port_ = 0;
};

}  // namespace hostile

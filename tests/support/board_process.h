// The real board program on a data directory of its own, DIR/var in a fresh
// folder under /tmp (short, for the paths of its sockets): its commands, its
// settings changed before a start, and `serve` on free ports, chosen again
// when another program takes one between the choice and the start.
#pragma once

#include "board_server.h"
#include "temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class BoardProcess {
  public:
    // `env` ("NAME=value") goes to every command and server; `data` names
    // the data directory in the folder.
    explicit BoardProcess(std::string_view name, std::vector<std::string> env = {},
                          std::string_view data = "var");

    // Replaces `key = ...` in board.toml; takes effect at the next start.
    void set_option(const std::string& key, const std::string& value);
    // `quendril-board --data DIR ARGS...` with `input` on standard input.
    CommandResult command(const std::vector<std::string>& args, const std::string& input = "");
    // Serves SSH too from the next start; a restart keeps its port, by which
    // a known_hosts file knows the board, unless another program took it.
    void serve_ssh() { ssh_ = true; }
    void serve_web() { web_ = true; }  // the web front end too, on a port of its own
    // Starts `serve OPTIONS...`; false with the server's output in `error`.
    bool start(const std::vector<std::string>& options, std::string& error);
    // SIGTERM; true when the server ended by itself with status 0.
    bool stop(std::string& error);
    bool running() { return server_ && server_->running(); }
    // The server of the latest start; throws when there was none.
    BoardServer& server() { return server_.value(); }
    int port() const { return server_ ? server_->port() : 0; }
    int ssh_port() const { return ssh_port_; }
    int web_port() const { return web_port_; }
    long rss_kib() const { return server_ ? server_->rss_kib() : 0; }
    std::string server_log() const { return server_ ? server_->log() : std::string(); }
    const std::filesystem::path& folder() const { return dir_.path(); }
    const std::filesystem::path& data_dir() const { return data_; }

  private:
    TempDir dir_;
    std::filesystem::path data_;
    std::vector<std::string> env_;
    std::optional<BoardServer> server_;
    bool ssh_ = false;
    int ssh_port_ = 0;
    bool web_ = false;
    int web_port_ = 0;
};

}  // namespace testing_support

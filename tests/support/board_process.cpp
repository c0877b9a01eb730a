/*
 * Runs the board program for a test in a temporary folder of its own. Commands go through
 * run_board, and start builds a BoardServer with the ports it picked; both get the same data
 * directory and environment. Settings are written to the data directory, so set them before start.
 */
#include "board_process.h"

namespace testing_support {

BoardProcess::BoardProcess(std::string_view name, std::vector<std::string> env,
                           std::string_view data)
    : dir_(name, "/tmp"), data_(dir_ / data), env_(std::move(env)) {}

void BoardProcess::set_option(const std::string& key, const std::string& value) {
    set_board_option(data_, key, value);
}

CommandResult BoardProcess::command(const std::vector<std::string>& args,
                                    const std::string& input) {
    return run_board(data_, args, input, env_);
}

bool BoardProcess::start(const std::vector<std::string>& options, std::string& error) {
    // A port from an earlier start is used again on the first attempt; after a collision the later
    // attempts pick a new one.
    const bool keep_ssh_port = ssh_port_ != 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<std::string> serve;
        if (ssh_) {
            if (!keep_ssh_port || attempt > 0) ssh_port_ = free_port();
            serve.insert(serve.end(), {"--ssh-port", std::to_string(ssh_port_)});
        }
        if (web_) {
            web_port_ = free_port();
            serve.insert(serve.end(), {"--web-port", std::to_string(web_port_)});
        }
        serve.insert(serve.end(), options.begin(), options.end());
        // emplace destroys the previous BoardServer, whose destructor kills a process that still
        // runs.
        server_.emplace(data_, free_port(), serve, env_);
        if (server_->start(error)) return true;
        // Another program took a port meanwhile: try others.
        if (server_->log().find("cannot listen") == std::string::npos) break;
    }
    error = "the server did not start:\n" + error;
    return false;
}

bool BoardProcess::stop(std::string& error) {
    if (!running()) {
        error = "no server";
        return false;
    }
    // A server that SIGTERM kills outright gives 143, not 0, and so counts as a failure.
    const int status = server_->stop();
    if (status != 0) {
        error = "the server ended with status " + std::to_string(status) + ":\n" + server_log();
        return false;
    }
    return true;
}

}  // namespace testing_support

/*
 * Runs the board program on one data directory, both for single commands and as a server, with the
 * same environment for both. The constructor creates the board with init, so set_option() belongs
 * between construction and start(). stop() leaves the server object in place, so the log can still
 * be read afterwards.
 */
#include "board_process.h"

#include <cstdlib>
#include <stdexcept>

namespace hostile {

namespace {

// Keeps what the environment already sets and puts the quarantine size last, where it overrides an
// earlier one: detect_leaks=0 becomes ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16.
std::vector<std::string> small_quarantine() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "quarantine_size_mb=16"};
}

}  // namespace

BoardProcess::BoardProcess() : env_(small_quarantine()) {
    const CommandOutput made = command({"init"});
    if (made.status != 0) throw std::runtime_error("init: " + made.err);
}

void BoardProcess::set_option(const std::string& key, const std::string& value) {
    testing_support::set_board_option(data_, key, value);
}

CommandOutput BoardProcess::command(const std::vector<std::string>& args,
                                    const std::string& input) {
    return testing_support::run_board(data_, args, input, env_);
}

bool BoardProcess::start(int lines, std::string& error) {
    // The log check below does not tell which port was taken, so each attempt picks all of them
    // anew.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<std::string> options{"--lines", std::to_string(lines)};
        if (ssh_) {
            ssh_port_ = testing_support::free_port();
            options.insert(options.end(), {"--ssh-port", std::to_string(ssh_port_)});
        }
        if (web_) {
            web_port_ = testing_support::free_port();
            options.insert(options.end(), {"--web-port", std::to_string(web_port_)});
        }
        server_.emplace(data_, 0, options, env_);
        server_->set_port(testing_support::free_port());
        if (server_->start(error)) return true;
        // Another program took the port meanwhile: try another one.
        if (server_->log().find("cannot listen") == std::string::npos) break;
    }
    error = "the server did not start:\n" + error;
    return false;
}

bool BoardProcess::stop(std::string& error) {
    // A server that has already ended counts as a failure, so a crash before the stop is noticed.
    if (!running()) {
        error = "no server";
        return false;
    }
    const int status = server_->stop();
    if (status != 0) {
        error = "the server ended with status " + std::to_string(status) + ":\n" + server_log();
        return false;
    }
    return true;
}

}  // namespace hostile

/*
 * Sets up a board in the case's own directory by running the board program's commands, then serves
 * it and prepares SSH calls to it. SetUp makes the data directory and Alice; options are changed
 * after that and before start(). start() settles the SSH port that call() copies, so a call made
 * up earlier would carry port 0.
 */
#include "ssh_board.h"

namespace ssh_tests {

using testing_support::TempDir;

void SshBoardTest::SetUp() {
    const auto made = command({"init"});
    ASSERT_EQ(made.status, 0) << made.err;
    init_out_ = made.out;
    const auto added =
        command({"user", "add", kAlice, "--password-stdin", "--credits", "5000", "--days", "30"},
                kAlicePassword + "\n");
    ASSERT_EQ(added.status, 0) << added.err;
}

void SshBoardTest::set_option(const std::string& key, const std::string& value) {
    testing_support::set_board_option(data_, key, value);
}

void SshBoardTest::start(const std::vector<std::string>& options) {
    std::string error;
    // A restart keeps its SSH port: known_hosts knows the board by it.
    const bool keep_port = ssh_port_ != 0;
    // free_port() lets go of its port before the board binds it, so another process can take it in
    // between. Only that failure, seen as "cannot listen" in the log, is tried again; from the
    // second attempt on, even a restart moves to a new SSH port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!keep_port || attempt > 0) ssh_port_ = testing_support::free_port();
        std::vector<std::string> serve{"--ssh-port", std::to_string(ssh_port_)};
        serve.insert(serve.end(), options.begin(), options.end());
        // The assignment destroys the server before this one, killing it if it still runs, so its
        // ports are free when start() is called below.
        server_ = std::make_unique<testing_support::BoardServer>(
            data_, testing_support::free_port(), serve);
        if (server_->start(error)) return;
        if (server_->log().find("cannot listen") == std::string::npos) break;
    }
    FAIL() << error;
}

testing_support::CommandResult SshBoardTest::command(const std::vector<std::string>& args,
                                                     const std::string& input) {
    return testing_support::run_board(data_, args, input);
}

testing_support::SshCall SshBoardTest::call(const std::string& user, const std::string& password) {
    testing_support::SshCall c;
    c.port = ssh_port_;
    c.user = user;
    c.password = password;
    c.known_hosts = dir_ / "known_hosts";
    c.accept_new_host = !host_known_;
    // Set when the call is made up, not when the host key is really accepted. A case whose first
    // caller never gets as far as the key must set accept_new_host itself on a later call.
    host_known_ = true;
    return c;
}

std::string SshBoardTest::audit() {
    return command({"audit"}).out;
}

::testing::AssertionResult at_main_menu(testing_support::SshClient& c) {
    if (c.expect("Select: ")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no main menu:\n" << c.transcript();
}

}  // namespace ssh_tests

#include "ssh_board.h"

namespace ssh_tests {

void SshBoardTest::SetUp() {
    const auto made = command({"init"});
    ASSERT_EQ(made.status, 0) << made.err;
    init_out_ = made.out;
    const auto added =
        command({"user", "add", kAlice, "--password-stdin", "--credits", "5000", "--days", "30"},
                kAlicePassword + "\n");
    ASSERT_EQ(added.status, 0) << added.err;
    board_.serve_ssh();
}

void SshBoardTest::start(const std::vector<std::string>& options) {
    std::string error;
    ASSERT_TRUE(board_.start(options, error)) << error;
}

testing_support::SshCall SshBoardTest::call(const std::string& user, const std::string& password) {
    testing_support::SshCall c;
    c.port = board_.ssh_port();
    c.user = user;
    c.password = password;
    c.known_hosts = board_.folder() / "known_hosts";
    c.accept_new_host = !host_known_;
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

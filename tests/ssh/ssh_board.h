// A fresh board served on telnet and SSH for one case, with Alice, who has
// credits for an entry, and the case's own known_hosts file.
#pragma once

#include "board_process.h"
#include "ssh_client.h"

#include <gtest/gtest.h>

#include <string>

namespace ssh_tests {

inline const std::string kAlice = "Alice";
inline const std::string kAlicePassword = "sesame-42";

class SshBoardTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Replaces `key = ...` in board.toml; takes effect at the next start.
    void set_option(const std::string& key, const std::string& value) {
        board_.set_option(key, value);
    }
    // Serves the board with --ssh-port and `options` (serve's own).
    void start(const std::vector<std::string>& options = {});
    testing_support::CommandResult command(const std::vector<std::string>& args,
                                           const std::string& input = "") {
        return board_.command(args, input);
    }
    // A call from the known host as `user`; the first call of a case accepts
    // the board's key.
    testing_support::SshCall call(const std::string& user, const std::string& password = "");
    std::string audit();

    testing_support::BoardProcess board_{"ssh"};
    std::string init_out_;
    bool host_known_ = false;
};

// Waits for the main menu; fails with what the client showed.
::testing::AssertionResult at_main_menu(testing_support::SshClient& c);

}  // namespace ssh_tests

// A fresh board served on telnet and SSH for one case, with Alice, who has
// credits for an entry, and the case's own known_hosts file.
#pragma once

#include "board_server.h"
#include "ssh_client.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ssh_tests {

inline const std::string kAlice = "Alice";
inline const std::string kAlicePassword = "sesame-42";

class SshBoardTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Replaces `key = ...` in board.toml; takes effect at the next start.
    void set_option(const std::string& key, const std::string& value);
    // Serves the board with --ssh-port and `options` (serve's own).
    void start(const std::vector<std::string>& options = {});
    testing_support::CommandResult command(const std::vector<std::string>& args,
                                           const std::string& input = "");
    // A call from the known host as `user`; the first call of a case accepts
    // the board's key.
    testing_support::SshCall call(const std::string& user, const std::string& password = "");
    std::string audit();

    testing_support::TempDir dir_{"ssh", "/tmp"};
    std::filesystem::path data_ = dir_ / "var";
    std::string init_out_;
    int ssh_port_ = 0;
    std::unique_ptr<testing_support::BoardServer> server_;
    bool host_known_ = false;
};

// Waits for the main menu; fails with what the client showed.
::testing::AssertionResult at_main_menu(testing_support::SshClient& c);

}  // namespace ssh_tests

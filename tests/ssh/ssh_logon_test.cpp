// Logging on over SSH with OpenSSH's client: passwords (both ways OpenSSH
// asks), signing up as "new", the throttle, keys, and what is refused.
#include "ssh_board.h"
#include "telnet_client.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ssh_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::SshClient;
using testing_support::TempDir;

class SshLogonTest : public SshBoardTest {};

// Both ways OpenSSH sends a password; the user name in any letter case.
TEST_F(SshLogonTest, APasswordLogsOnAndBuysAnEntry) {
    start();
    for (const char* method : {"password", "keyboard-interactive"}) {
        SCOPED_TRACE(method);
        auto c = call("alice", kAlicePassword);
        c.options = {"-o", std::string("PreferredAuthentications=") + method};
        SshClient ssh;
        ASSERT_TRUE(ssh.start(c));
        ASSERT_TRUE(at_main_menu(ssh));
        // No second User-ID prompt: SSH's user name was the logon.
        EXPECT_EQ(ssh.transcript().find("User-ID"), std::string::npos) << ssh.transcript();
        if (std::string_view(method) == "password") {
            ASSERT_TRUE(ssh.send("1\r") && ssh.expect("Command: ")) << ssh.transcript();
            ASSERT_TRUE(ssh.send("E\r") && ssh.expect("Your entry is in the draw"))
                << ssh.transcript();
            ASSERT_TRUE(ssh.send("\r") && ssh.expect("Command: ") && ssh.send("X\r") &&
                        ssh.expect("Select: "))
                << ssh.transcript();
        } else {
            // The entry bought on the call before is paid for.
            EXPECT_NE(ssh.transcript().find("(credits 4500,"), std::string::npos)
                << ssh.transcript();
        }
        ASSERT_TRUE(ssh.send("X\r") && ssh.expect("Goodbye!")) << ssh.transcript();
        EXPECT_EQ(ssh.wait_exit(), 0) << ssh.transcript();
    }
    // Logged on and off as a telnet caller would be, in the audit trail.
    const std::string trail = audit();
    EXPECT_NE(trail.find("Logon"), std::string::npos) << trail;
}

TEST_F(SshLogonTest, NewSignsUpWithoutAPasswordAndIsLoggedOn) {
    start();
    SshClient ssh;
    ASSERT_TRUE(ssh.start(call("NEW")));
    ASSERT_TRUE(ssh.expect("Choose a User-ID: ")) << ssh.transcript();
    ASSERT_TRUE(ssh.send("Carol\r") && ssh.expect("Choose a password: ")) << ssh.transcript();
    ASSERT_TRUE(ssh.send("tulip-99\r") && ssh.expect("Repeat the password: ")) << ssh.transcript();
    ASSERT_TRUE(ssh.send("tulip-99\r") && ssh.expect("Welcome aboard, Carol!")) << ssh.transcript();
    ASSERT_TRUE(at_main_menu(ssh));
    ASSERT_TRUE(ssh.send("X\r") && ssh.expect("Goodbye!")) << ssh.transcript();
    EXPECT_EQ(ssh.wait_exit(), 0);
    // The new account takes its password at the next call.
    SshClient again;
    ASSERT_TRUE(again.start(call("carol", "tulip-99")));
    ASSERT_TRUE(at_main_menu(again));
    EXPECT_NE(audit().find("Carol signed up"), std::string::npos);
}

// Wrong passwords count as they do at the telnet prompt: past the lockout's
// number, even the right one is refused (and the user's key), and the trail
// says so once.
TEST_F(SshLogonTest, AWrongPasswordIsThrownBackAndThrottled) {
    const auto key = board_.folder() / "id_ed25519";
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " + key.string()).c_str()), 0);
    ASSERT_EQ(command({"user", "set", kAlice, "--ssh-key-file", key.string() + ".pub"}).status, 0);
    set_option("logon_lockout_failures", "2");
    start();
    constexpr int kSshpassWrongPassword = 5;  // sshpass: asked for the password again
    for (int i = 0; i < 2; ++i) {
        SshClient ssh;
        ASSERT_TRUE(ssh.start(call(kAlice, "not-her-password")));
        EXPECT_EQ(ssh.wait_exit(30s), kSshpassWrongPassword) << ssh.transcript();
        EXPECT_EQ(ssh.transcript().find("Select: "), std::string::npos);
    }
    SshClient right;
    ASSERT_TRUE(right.start(call(kAlice, kAlicePassword)));
    EXPECT_EQ(right.wait_exit(30s), kSshpassWrongPassword) << right.transcript();
    EXPECT_EQ(right.transcript().find("Select: "), std::string::npos) << right.transcript();
    // Nor does her key let anybody in while her logons are refused.
    SshClient by_key;
    auto c = call(kAlice);
    c.identity = key;
    c.options = {"-o", "PreferredAuthentications=publickey"};
    ASSERT_TRUE(by_key.start(c));
    EXPECT_NE(by_key.wait_exit(30s), 0) << by_key.transcript();
    EXPECT_EQ(by_key.transcript().find("Select: "), std::string::npos) << by_key.transcript();
    const std::string trail = audit();
    EXPECT_NE(trail.find("Logons refused"), std::string::npos) << trail;
    EXPECT_EQ(trail.find("not-her-password"), std::string::npos) << trail;
}

TEST_F(SshLogonTest, AKeyLogsOnUntilClearedOrTheAccountGoes) {
    const auto key = board_.folder() / "id_ed25519";
    const std::string keygen = "ssh-keygen -q -t ed25519 -N '' -f " + key.string();
    ASSERT_EQ(std::system(keygen.c_str()), 0);
    // A file that is no key file is refused, naming its line, and adds nothing.
    TempDir::write(board_.folder() / "junk.pub", "# keys\nssh-ed25519 not-base64!\n");
    const auto junk =
        command({"user", "set", kAlice, "--ssh-key-file", (board_.folder() / "junk.pub").string()});
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("junk.pub: line 2: not a ssh-ed25519 key"), std::string::npos)
        << junk.err;
    start();
    auto c = call(kAlice);
    c.identity = key;
    c.options = {"-o", "PreferredAuthentications=publickey"};
    // The keys end with --ssh-keys-clear, and with the account: a new account
    // of the same user-id (in another letter case) is somebody else.
    const std::vector<std::vector<std::string>> endings = {
        {"user", "set", kAlice, "--ssh-keys-clear"}, {"user", "delete", kAlice, "--yes"}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending[2] + " " + ending[3]);
        const auto set = command({"user", "set", kAlice, "--ssh-key-file", key.string() + ".pub"});
        ASSERT_EQ(set.status, 0) << set.err;
        {
            SshClient ssh;
            ASSERT_TRUE(ssh.start(c));
            ASSERT_TRUE(at_main_menu(ssh));
            ASSERT_TRUE(ssh.send("X\r") && ssh.expect("Goodbye!"));
            ssh.wait_exit();
        }
        c.accept_new_host = false;
        ASSERT_EQ(command(ending).status, 0);
        if (ending[1] == "delete") {
            ASSERT_EQ(command({"user", "add", "ALICE", "--password-stdin"}, "other-one-7\n").status,
                      0);
        }
        SshClient refused;
        ASSERT_TRUE(refused.start(c));
        EXPECT_NE(refused.wait_exit(30s), 0) << refused.transcript();
        EXPECT_EQ(refused.transcript().find("Select: "), std::string::npos) << refused.transcript();
    }
}

// Telnet alone, by board.toml or for one run: nothing listens for SSH.
TEST_F(SshLogonTest, SshOffLeavesTelnetAlone) {
    for (const bool by_file : {true, false}) {
        SCOPED_TRACE(by_file ? "enabled = false" : "--no-ssh");
        if (by_file) set_option("enabled", "false");
        start(by_file ? std::vector<std::string>{} : std::vector<std::string>{"--no-ssh"});
        EXPECT_EQ(board_.server_log().find("SSH host key"), std::string::npos)
            << board_.server_log();
        SshClient ssh;
        ASSERT_TRUE(ssh.start(call(kAlice, kAlicePassword)));
        EXPECT_EQ(ssh.wait_exit(), 255) << ssh.transcript();  // refused: nobody listens
        board_.server().kill();
        if (by_file) set_option("enabled", "true");
    }
}

// Only an interactive terminal is served: no pty, a command, a forwarded
// port are refused, and the board stays for the next caller.
TEST_F(SshLogonTest, WhatIsNotAnInteractiveTerminalIsRefused) {
    start();
    {
        SshClient no_pty;
        auto c = call(kAlice, kAlicePassword);
        c.pty = false;
        ASSERT_TRUE(no_pty.start(c));
        EXPECT_TRUE(no_pty.expect("This board needs an interactive terminal."))
            << no_pty.transcript();
        EXPECT_EQ(no_pty.wait_exit(), 0) << no_pty.transcript();
        EXPECT_EQ(no_pty.transcript().find("Select: "), std::string::npos);
    }
    {
        SshClient exec;
        auto c = call(kAlice, kAlicePassword);
        c.command = {"cat", "/etc/passwd"};
        ASSERT_TRUE(exec.start(c));
        const int status = exec.wait_exit();
        EXPECT_TRUE(status > 0) << status << exec.transcript();
        EXPECT_EQ(exec.transcript().find("root:"), std::string::npos) << exec.transcript();
    }
    // A port forwarded from the board's side, and a connection through it.
    const std::string port = std::to_string(testing_support::free_port());
    for (const auto& forwarding : std::vector<std::vector<std::string>>{
             {"-N", "-o", "ExitOnForwardFailure=yes", "-R", port + ":127.0.0.1:" + port},
             {"-W", "127.0.0.1:" + port}}) {
        SCOPED_TRACE(forwarding[forwarding.size() - 2]);
        SshClient forward;
        auto c = call(kAlice, kAlicePassword);
        c.pty = false;
        c.options = forwarding;
        ASSERT_TRUE(forward.start(c));
        const int status = forward.wait_exit();
        EXPECT_TRUE(status > 0) << status << forward.transcript();
    }
    SshClient next;
    ASSERT_TRUE(next.start(call(kAlice, kAlicePassword)));
    EXPECT_TRUE(at_main_menu(next));
}

TEST_F(SshLogonTest, TheHostKeyIsMadeOnceAndStaysAcrossRestarts) {
    const auto key_file = board_.data_dir() / "ssh_host_ed25519_key";
    ASSERT_TRUE(std::filesystem::exists(key_file));
    EXPECT_EQ(std::filesystem::status(key_file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string key = TempDir::read(key_file);
    const auto at = init_out_.find("SSH host key SHA256:");
    ASSERT_NE(at, std::string::npos) << init_out_;
    const std::string fingerprint = init_out_.substr(at, init_out_.find('\n', at) - at);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        start();
        EXPECT_NE(board_.server_log().find(fingerprint), std::string::npos) << board_.server_log();
        SshClient ssh;  // the second run: the host must be known already
        ASSERT_TRUE(ssh.start(call(kAlice, kAlicePassword)));
        ASSERT_TRUE(at_main_menu(ssh));
        ASSERT_TRUE(ssh.send("X\r") && ssh.expect("Goodbye!"));
        EXPECT_EQ(board_.server().stop(), 0) << board_.server_log();
    }
    EXPECT_EQ(TempDir::read(key_file), key);
}

// A board stopped with SSH callers on line (one at the menu, one still in
// its key exchange) logs them off and ends cleanly.
TEST_F(SshLogonTest, TheBoardStopsCleanlyWithSshCallersOnLine) {
    start();
    SshClient on;
    ASSERT_TRUE(on.start(call(kAlice, kAlicePassword)));
    ASSERT_TRUE(at_main_menu(on));
    SshClient starting;
    auto c = call(kAlice);
    c.options = {"-o", "PreferredAuthentications=keyboard-interactive"};
    ASSERT_TRUE(starting.start(c));
    ASSERT_TRUE(starting.expect("Password: ")) << starting.transcript();
    EXPECT_EQ(board_.server().stop(), 0) << board_.server_log();
    EXPECT_NE(on.wait_exit(), -1);
    // The client waits at its prompt until it is answered, then finds the
    // board gone.
    starting.send("x\r");
    EXPECT_NE(starting.wait_exit(), -1);
    const std::string trail = audit();
    EXPECT_NE(trail.find("the board shut down"), std::string::npos) << trail;
}

// SSH callers take the board's lines as telnet callers do: with the one line
// taken, an SSH caller is turned away, and served once it is free again.
TEST_F(SshLogonTest, SshAndTelnetCallersShareTheLines) {
    set_option("lines", "1");
    ASSERT_EQ(command({"user", "add", "Bob", "--password-stdin"}, "rosebud-7\n").status, 0);
    start();
    // A line is a caller's once logged on, whichever way it came.
    testing_support::TelnetClient telnet;
    ASSERT_TRUE(telnet.connect(board_.port()) && telnet.expect("User-ID: "));
    ASSERT_TRUE(telnet.send(kAlice + "\r\n") && telnet.expect("Password: "));
    ASSERT_TRUE(telnet.send(kAlicePassword + "\r\n") && telnet.expect("Select: "));
    {
        SshClient turned_away;
        ASSERT_TRUE(turned_away.start(call(kAlice, kAlicePassword)));
        EXPECT_NE(turned_away.wait_exit(), 0) << turned_away.transcript();
        EXPECT_EQ(turned_away.transcript().find("Select: "), std::string::npos);
    }
    telnet.close();
    // Until the telnet caller's line is free again (who lists Alice no more).
    for (int i = 0; i < 200 && command({"who"}).out.find(kAlice) != std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    SshClient served;
    auto c = call(kAlice, kAlicePassword);
    c.accept_new_host = true;  // the caller turned away never saw the board's key
    ASSERT_TRUE(served.start(c));
    ASSERT_TRUE(at_main_menu(served));
    // Now the SSH caller holds the line: a telnet caller is let in to log
    // on, and told so at its logon.
    testing_support::TelnetClient busy;
    ASSERT_TRUE(busy.connect(board_.port()) && busy.expect("User-ID: "));
    ASSERT_TRUE(busy.send("Bob\r\n") && busy.expect("Password: "));
    ASSERT_TRUE(busy.send("rosebud-7\r\n"));
    EXPECT_TRUE(busy.expect("All lines are busy.")) << busy.excerpt();
}

}  // namespace
}  // namespace ssh_tests

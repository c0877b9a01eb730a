// The caller's terminal over SSH: the pty's type gives the character set
// unless the user chose one, the pty's size reaches the board's forms, and a
// window change while a form is open redraws it.
#include "ssh_board.h"

#include <cstdlib>

namespace ssh_tests {
namespace {

using testing_support::SshClient;

class SshTerminalTest : public SshBoardTest {};

TEST_F(SshTerminalTest, ThePrizeEditorAt80x24RedrawsAtAWindowChangeAndSaves) {
    ASSERT_EQ(
        command({"user", "add", "Sysop", "--password-stdin", "--keys", "USER,SYSOP"}, "gong-5150\n")
            .status,
        0);
    // -N '' gives the key an empty passphrase, so ssh-keygen asks nothing. The .pub half goes to
    // the account below, and c.identity takes the private half.
    const auto key = board_.folder() / "id_ed25519";
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " + key.string()).c_str()), 0);
    ASSERT_EQ(command({"user", "set", "Sysop", "--ssh-key-file", key.string() + ".pub"}).status, 0);
    start();
    auto c = call("sysop");
    c.identity = key;
    SshClient ssh;
    ASSERT_TRUE(ssh.start(c, 80, 24));
    ASSERT_TRUE(at_main_menu(ssh));
    ASSERT_TRUE(ssh.send("1\r") && ssh.expect("Choice: ")) << ssh.transcript();
    ASSERT_TRUE(ssh.send("2\r") && ssh.expect("P R I Z E   E D I T O R")) << ssh.transcript();
    // Seven tabs put the cursor on the entry price before the window changes, so the typing after
    // the resize also checks that the redrawn form kept its current field.
    ASSERT_TRUE(ssh.send(std::string(7, '\t')));
    ssh.resize(100, 30);
    // The form is drawn again for the new window.
    EXPECT_TRUE(ssh.expect("P R I Z E   E D I T O R")) << ssh.transcript();
    // ESC [ F is the End key; eight DELs from there clear an old value of up to eight characters,
    // so that 750 is not joined to its former digits.
    ASSERT_TRUE(ssh.send("\x1b[F" + std::string(8, '\x7f') + "750"));
    ASSERT_TRUE(ssh.send(std::string(19, '\t') + "\r"));
    ASSERT_TRUE(ssh.expect("Settings saved.")) << ssh.transcript();
    ASSERT_TRUE(ssh.send("\r") && ssh.expect("Choice: ") && ssh.send("1\r") &&
                ssh.expect("Entry price  : 750 CREDITS"))
        << ssh.transcript();
}

// The sessions share one account, so their order matters: the two terminal types are tried before
// the user has chosen anything, then U turns UTF-8 off, and the last session shows that this
// choice outlives the log-off.
TEST_F(SshTerminalTest, ThePtysTypeGivesTheCharacterSetAndTheUsersChoiceWinsLater) {
    start();
    const auto log_on = [&](SshClient& ssh, const std::string& term) {
        auto c = call("alice", kAlicePassword);
        c.term = term;
        return ssh.start(c) && at_main_menu(ssh);
    };
    for (const auto& [term, shown] : {std::pair{"xterm-256color", "UTF-8 terminal: on"},
                                      std::pair{"ansi", "UTF-8 terminal: off"}}) {
        SshClient ssh;
        ASSERT_TRUE(log_on(ssh, term)) << term;
        EXPECT_NE(ssh.transcript().find(shown), std::string::npos) << term << ssh.transcript();
        ASSERT_TRUE(ssh.send("X") && ssh.expect("Goodbye!")) << ssh.transcript();
    }
    {
        SshClient ssh;
        ASSERT_TRUE(log_on(ssh, "xterm"));
        ASSERT_TRUE(ssh.send("U") && ssh.expect("UTF-8 terminal: off")) << ssh.transcript();
        ASSERT_TRUE(ssh.send("X") && ssh.expect("Goodbye!")) << ssh.transcript();
    }
    SshClient ssh;
    ASSERT_TRUE(log_on(ssh, "xterm"));
    EXPECT_NE(ssh.transcript().find("UTF-8 terminal: off"), std::string::npos) << ssh.transcript();
    // The bytes e2 94 begin the UTF-8 form of U+2500 to U+253F, for example e2 94 80 for a
    // horizontal line.
    EXPECT_EQ(ssh.transcript().find("\xe2\x94"), std::string::npos);  // no box drawing as UTF-8
}

}  // namespace
}  // namespace ssh_tests

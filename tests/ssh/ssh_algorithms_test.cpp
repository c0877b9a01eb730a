// What the board's SSH offers: a client that insists on an old key exchange,
// cipher or MAC is refused before it is asked for a password; OpenSSH's
// client as it comes logs on, and so does each current choice.
#include "ssh_board.h"

#include <string>

namespace ssh_tests {
namespace {

using testing_support::SshClient;

class SshAlgorithmsTest : public SshBoardTest {};

TEST_F(SshAlgorithmsTest, OnlyCurrentAlgorithmsAreOffered) {
    start();
    struct Case {
        std::vector<std::string> options;
        const char* refusal;  // what the client says; nullptr: it logs on
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"-o", "KexAlgorithms=diffie-hellman-group18-sha512"}, "no matching key exchange"},
        {{"-o", "KexAlgorithms=diffie-hellman-group14-sha256"}, "no matching key exchange"},
        {{"-o", "KexAlgorithms=diffie-hellman-group-exchange-sha256"}, "no matching key exchange"},
        {{"-o", "KexAlgorithms=ecdh-sha2-nistp256"}, nullptr},
        {{"-o", "Ciphers=aes128-cbc"}, "no matching cipher"},
        {{"-o", "Ciphers=aes256-gcm@openssh.com"}, nullptr},
        {{"-o", "Ciphers=aes128-ctr", "-o", "MACs=hmac-sha1"}, "no matching MAC"},
        {{"-o", "Ciphers=aes128-ctr", "-o", "MACs=hmac-sha2-256"}, "no matching MAC"},
        {{"-o", "Ciphers=aes128-ctr", "-o", "MACs=hmac-sha2-512-etm@openssh.com"}, nullptr},
    };
    for (const Case& k : cases) {
        std::string named;
        for (const auto& o : k.options)
            named += o + " ";
        SCOPED_TRACE(named);
        // A refused client needs no password (and sshpass would keep its
        // words from the terminal).
        auto c = call("alice", k.refusal ? "" : kAlicePassword);
        c.log_level = "INFO";
        c.options = k.options;
        c.options.insert(c.options.end(), {"-o", "PreferredAuthentications=password"});
        SshClient ssh;
        ASSERT_TRUE(ssh.start(c));
        if (k.refusal) {
            EXPECT_TRUE(ssh.expect(k.refusal)) << ssh.transcript();
            EXPECT_NE(ssh.wait_exit(), 0) << ssh.transcript();
            continue;
        }
        ASSERT_TRUE(at_main_menu(ssh));
        ASSERT_TRUE(ssh.send("X\r") && ssh.expect("Goodbye!")) << ssh.transcript();
        EXPECT_EQ(ssh.wait_exit(), 0) << ssh.transcript();
    }
}

}  // namespace
}  // namespace ssh_tests

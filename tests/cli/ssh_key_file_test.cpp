// `user set --ssh-key-file`: only a regular key file of bounded size and
// number of keys, none of its text repeated in a refusal, RSA from 2048 bits;
// and a key file near the bounds goes through the server's control socket.
#include "board_process.h"
#include "board_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace testing_support;

// The public key line of a new key of `type` and `bits`, made in `dir`.
std::string new_key(const fs::path& dir, const std::string& type, int bits) {
    const fs::path key = dir / (type + std::to_string(bits));
    const std::string keygen = "ssh-keygen -q -t " + type + " -b " + std::to_string(bits) +
                               " -N '' -f " + key.string() + " >/dev/null";
    EXPECT_EQ(std::system(keygen.c_str()), 0);
    return TempDir::read(key.string() + ".pub");
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

TEST(SshKeyFile, RefusesWhatIsNoKeyFileWithoutRepeatingIt) {
    TempDir dir{"quendril-keys"};
    const fs::path data = dir / "var";
    ASSERT_EQ(run_board(data, {"init"}).status, 0);
    ASSERT_EQ(run_board(data, {"user", "add", "Alice", "--password-stdin"}, "sesame-42\n").status,
              0);
    const std::string ed25519 = new_key(dir.path(), "ed25519", 256);
    const fs::path fifo = dir / "keys.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string file;  // a path, or the text of a file made for the case
        bool made;         // `file` is the text
        const char* says;
    };
    const Case cases[] = {
        {"fifo", fifo.string(), false, "keys.fifo: not a regular file"},
        {"device", "/dev/zero", false, "/dev/zero: not a regular file"},
        {"folder", dir.path().string(), false, "not a regular file"},
        {"large", std::string(1024 * 1024 + 1, '#'), true, "too large for a key file (1 MiB"},
        {"many", repeated(ed25519, 101), true, "holds 101 keys; at most 100 are taken"},
        {"short rsa", new_key(dir.path(), "rsa", 1024), true,
         "line 1: an RSA key of 1024 bits; at least 2048"},
        {"secret", "hunter2 is the password\n", true, "line 1: no key type at its start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.file;
        if (c.made) {
            path = (dir / "case.pub").string();
            TempDir::write(path, c.file);
        }
        const auto r = run_board(data, {"user", "set", "Alice", "--ssh-key-file", path});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 200u) << r.err;
    }
    const auto shown = run_board(data, {"user", "show", "Alice"});
    EXPECT_EQ(shown.out.find("ssh"), std::string::npos) << shown.out;
}

TEST(ServedKeys, TheControlSocketTakesLargeRequestsAndRefusesHugeOnes) {
    BoardProcess board_("quendril-served-keys");
    ASSERT_EQ(board_.command({"init"}).status, 0);
    ASSERT_EQ(board_.command({"user", "add", "Alice", "--password-stdin"}, "sesame-42\n").status,
              0);
    std::string error;
    ASSERT_TRUE(board_.start({}, error)) << error;
    // 100 RSA keys of 4096 bits: some 150 KB of request.
    const std::string rsa = new_key(board_.folder(), "rsa", 4096);
    const fs::path file = board_.folder() / "many.pub";
    TempDir::write(file, repeated(rsa, 100));
    const auto set = board_.command({"user", "set", "Alice", "--ssh-key-file", file.string()});
    EXPECT_EQ(set.status, 0) << set.err;
    // More than the socket takes: an answer that says so, no SIGPIPE.
    // (Words of 100 000 bytes, as one word may be at most 128 KiB; hex doubles them.)
    std::vector<std::string> broadcast{"broadcast"};
    for (int i = 0; i < 12; ++i)
        broadcast.push_back(std::string(100000, 'x'));
    const auto huge = board_.command(broadcast);
    EXPECT_EQ(huge.status, 2) << huge.err;
    EXPECT_NE(huge.err.find("a request longer than 2 MiB"), std::string::npos) << huge.err;
    EXPECT_TRUE(board_.stop(error)) << error;
}

}  // namespace

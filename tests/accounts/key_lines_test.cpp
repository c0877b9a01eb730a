// The "TYPE BASE64" lines the sysop's command takes keys in: what is taken,
// and the line named for what is refused.
#include "accounts/key_lines.h"

#include <gtest/gtest.h>

namespace {

using board::accounts::key_lines;
using board::accounts::PublicKey;
using board::accounts::read_key_lines;

const std::string kKey = "AAAAC3NzaC1lZDI1NTE5AAAAIFF4sqhi9VpFzYHFt4rpubFoJzQkdMkrMbQbJh3GJ55O";

TEST(KeyLines, ReadBackAsWritten) {
    const std::vector<PublicKey> keys{{"ssh-ed25519", kKey}, {"ssh-rsa", "AAAAB3Nz+/9="}};
    const auto read = read_key_lines(key_lines(keys));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, keys);
    // A carriage return and blanks around the words are no part of the key.
    const auto spaced = read_key_lines("  ssh-ed25519\t" + kKey + " \r\n");
    ASSERT_TRUE(spaced) << spaced.error();
    EXPECT_EQ(*spaced, (std::vector<PublicKey>{{"ssh-ed25519", kKey}}));
}

TEST(KeyLines, RefusesWhatIsNotATypeAndAKeyNamingTheLine) {
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"\n", "line 1: no key type"},
        {"ssh-ed25519 " + kKey + "\nssh-ed25519\n", "line 2: no key after ssh-ed25519"},
        {"ssh-ed25519 " + kKey + " alice@home\n", "line 1: more than a type and a key"},
        {"ssh-ed25519 not-base64!\n", "line 1: not a ssh-ed25519 key"},
        {"ssh-ed25519 ===\n", "line 1: not a ssh-ed25519 key"},
        {"ssh-ed25519 AAAA===\n", "line 1: not a ssh-ed25519 key"},
        {"ssh-ed25519 AA=A\n", "line 1: not a ssh-ed25519 key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto keys = read_key_lines(c.text);
        ASSERT_FALSE(keys);
        EXPECT_EQ(keys.error(), c.error);
    }
}

}  // namespace

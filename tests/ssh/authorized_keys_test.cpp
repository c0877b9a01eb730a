// Reading the keys of an authorized_keys-style file: what is taken, and the
// line named for what is refused.
#include "ssh/authorized_keys.h"

#include "accounts/key_lines.h"

#include <gtest/gtest.h>

namespace {

using board::ssh::parse_authorized_keys;

const std::string kKey = "AAAAC3NzaC1lZDI1NTE5AAAAIFF4sqhi9VpFzYHFt4rpubFoJzQkdMkrMbQbJh3GJ55O";

TEST(AuthorizedKeys, TakesKeysAndSkipsCommentsAndBlankLines) {
    const auto keys = parse_authorized_keys("# Alice's keys\n\n  ssh-ed25519 " + kKey +
                                            " alice@home\nssh-ed25519 " + kKey + "\n");
    ASSERT_TRUE(keys) << keys.error();
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0].type, "ssh-ed25519");
    EXPECT_EQ((*keys)[0].base64, kKey);
    EXPECT_EQ((*keys)[0], (*keys)[1]);  // the comment is no part of the key
}

TEST(AuthorizedKeys, RefusesWhatIsNoKeyNamingTheLine) {
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"", "no public key in it"},
        {"# only a comment\n", "no public key in it"},
        {"\nssh-ed25519\n", "line 2: no key after ssh-ed25519"},
        {"ssh-ed25519 not-base64!\n", "line 1: not a ssh-ed25519 key"},
        {"ssh-rsa " + kKey + "\n", "line 1: not a ssh-rsa key"},
        {"ssh-dsx " + kKey + "\n", "line 1: unknown key type ssh-dsx"},
        {"from=\"10.0.0.1\" ssh-ed25519 " + kKey + "\n",
         "line 1: options before the key are not taken"},
        {"ssh-ed25519 " + kKey + "\nrestrict ssh-ed25519 " + kKey + "\n",
         "line 2: options before the key are not taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto keys = parse_authorized_keys(c.text);
        ASSERT_FALSE(keys);
        EXPECT_EQ(keys.error().rfind(c.error, 0), 0u) << keys.error();
    }
}

TEST(AuthorizedKeys, TheLinesSentToTheCommandReadBackAsTheKeys) {
    const auto keys = parse_authorized_keys("ssh-ed25519 " + kKey + " alice@home\n");
    ASSERT_TRUE(keys) << keys.error();
    const auto sent = board::accounts::read_key_lines(board::accounts::key_lines(*keys));
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(*sent, *keys);
}

}  // namespace

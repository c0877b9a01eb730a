// Reading the keys of an authorized_keys-style file: what is taken, and the
// line named for what is refused.
#include "ssh/authorized_keys.h"

#include "accounts/key_lines.h"

#include <gtest/gtest.h>

namespace {

using board::ssh::parse_authorized_keys;

const std::string kKey = "AAAAC3NzaC1lZDI1NTE5AAAAIFF4sqhi9VpFzYHFt4rpubFoJzQkdMkrMbQbJh3GJ55O";
// RSA keys at the length refused and at the shortest taken.
const std::string kRsa1024 =
    "AAAAB3NzaC1yc2EAAAADAQABAAAAgQDu0aJJjKotuZL5Q9J3Xr/"
    "fk1ySFKBD5AGq8UqKtkxb48xtJe8Y3ZVBvWyO0a9p7xRBbVRytRX/3g8dIOqigpQbvB2G+xr9b6jjyudzWhHD7/"
    "NLQACsnHge4Fxmh4hTI4OLkZ+55AtUbK0m8pLXX+aQ+WTWbyPQrWBPJDJm+2vhjQ==";
const std::string kRsa2048 =
    "AAAAB3NzaC1yc2EAAAADAQABAAABAQDbfhoxpaDbLMp4BQjI/"
    "ZIUT82NX3kLBGJnnWv8u89VnJ7A653nh8a5ZYVNyEETGzGI3tJHhY+E6d5cLaIyFGidwG0rsE/"
    "osIS+dScEJdZx7hBG3JwO+"
    "tNcy7YY01GAvkrKbG8b61dcwRKwjpPo3E3ZuUBOtzEBPDOvtxKrCkHcAZ4urQ8HqGlhrq1RfcxXJUN7QEJ7ETCgntOruld"
    "MGm4B/SBrC2pC+s3sU373oP1D4d8eUgt9xC2ApHgiHAA14LFy9ccMyEXigRGXLG8QhZZYQ9AQtg0/"
    "bnN4FOHSiW6rPLqkicVl1kHuswcMlyVgTgV/pQJaALE+wog8Y5kIoOip";

// The key stands on two lines and both are counted, so a repeated key is kept rather than merged.
// The first of them is indented, and its leading blanks are skipped too.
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
        {"ssh-dsx " + kKey + "\n", "line 1: no key type at its start"},
        {"hunter2\n", "line 1: no key type at its start"},
        {"ssh-ed25519 " + kKey + "\n-----BEGIN OPENSSH PRIVATE KEY-----\n",
         "line 2: no key type at its start"},
        {"ssh-rsa " + kRsa1024 + "\n", "line 1: an RSA key of 1024 bits; at least 2048"},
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

TEST(AuthorizedKeys, TakesRsaFrom2048BitsAndRepeatsNothingOfARefusedLine) {
    const auto rsa = parse_authorized_keys("ssh-rsa " + kRsa2048 + "\n");
    ASSERT_TRUE(rsa) << rsa.error();
    EXPECT_EQ((*rsa)[0].type, "ssh-rsa");
    const auto secret = parse_authorized_keys("hunter2 and more\n");
    ASSERT_FALSE(secret);
    EXPECT_EQ(secret.error().find("hunter2"), std::string::npos) << secret.error();
}

TEST(AuthorizedKeys, TheLinesSentToTheCommandReadBackAsTheKeys) {
    const auto keys = parse_authorized_keys("ssh-ed25519 " + kKey + " alice@home\n");
    ASSERT_TRUE(keys) << keys.error();
    const auto sent = board::accounts::read_key_lines(board::accounts::key_lines(*keys));
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(*sent, *keys);
}

}  // namespace

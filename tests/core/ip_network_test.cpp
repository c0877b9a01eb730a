// Addresses and networks as trusted_proxies names them: which peers are a
// trusted proxy and which are not.
#include "core/ip_network.h"

#include <gtest/gtest.h>

namespace {

using board::in_networks;
using board::parse_network;

TEST(IpNetwork, HoldsTheAddressesOfItsNetworksOnly) {
    struct Case {
        const char* address;
        bool trusted;
    };
    const std::vector<std::string> proxies = {"127.0.0.1", "10.0.0.0/8",  "192.0.2.128/25",
                                              "fd00::/8",  "2001:db8::7", "0.0.0.0/0x"};
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.2", false},
        {"10.255.0.1", true},
        {"11.0.0.1", false},
        {"192.0.2.128", true},
        {"192.0.2.255", true},
        {"192.0.2.127", false},     // the bit the /25 holds differs
        {"::ffff:10.1.2.3", true},  // an IPv4 caller on an IPv6 socket
        {"::ffff:127.0.0.1", true},
        {"fdff::1", true},
        {"fe00::1", false},
        {"2001:db8::7", true},
        {"2001:db8::7%eth0", true},
        {"2001:db8::8", false},
        {"::1", false},
        {"::a00:1", false},  // the IPv4-compatible form is no IPv4 address
        {"unknown", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(in_networks(proxies, c.address), c.trusted) << c.address;
    EXPECT_TRUE(in_networks({"0.0.0.0/0"}, "203.0.113.9"));
    EXPECT_FALSE(in_networks({"0.0.0.0/0"}, "2001:db8::1"));
    EXPECT_TRUE(in_networks({"::/0"}, "2001:db8::1"));
    EXPECT_FALSE(in_networks({}, "127.0.0.1"));
}

TEST(IpNetwork, ReadsAddressesAndPrefixesOnly) {
    for (const char* good : {"127.0.0.1", "10.0.0.0/8", "0.0.0.0/0", "::1", "fd00::/8", "::/128"})
        EXPECT_TRUE(parse_network(good)) << good;
    for (const char* bad :
         {"", "/8", "10.0.0.0/", "10.0.0.0/33", "::/129", "10.0.0.0/-1", "10.0.0.0/+8",
          "10.0.0.0/8/8", "10.0.0.0/0008", "proxy.example", "10.0.0.0 /8", "fe80::1%lo"})
        EXPECT_FALSE(parse_network(bad)) << bad;
}

}  // namespace

// The caller a trusted reverse proxy names in Forwarded or X-Forwarded-For:
// the right-most address that is no trusted proxy, whatever a caller wrote
// to the left of it; malformed headers name nobody.
#include "core/ip_network.h"
#include "web/forwarded.h"

#include <gtest/gtest.h>

namespace {

using board::web::forwarded_for;
using Kind = board::web::ForwardedFor::Kind;

const std::vector<std::string> kProxies = {"127.0.0.1", "10.0.0.0/8", "fd00::/8"};

bool trusted(std::string_view address) {
    return board::in_networks(kProxies, address);
}

TEST(Forwarded, NamesTheRightMostAddressThatIsNoTrustedProxy) {
    struct Case {
        const char* forwarded;
        const char* x_forwarded_for;
        Kind kind;
        const char* address;
    };
    const Case cases[] = {
        {"", "", Kind::none, ""},
        {"for=198.51.100.7", "", Kind::address, "198.51.100.7"},
        {"For=198.51.100.7;proto=https;by=127.0.0.1", "", Kind::address, "198.51.100.7"},
        {"proto=https;for=\"198.51.100.7:4711\"", "", Kind::address, "198.51.100.7"},
        {"for=\"[2001:db8::1]:4711\"", "", Kind::address, "2001:db8::1"},
        {"for=\"[2001:DB8:0::1]\"", "", Kind::address, "2001:db8::1"},
        // A caller's own header, with the proxies' additions behind it.
        {"for=6.6.6.6, for=198.51.100.7", "", Kind::address, "198.51.100.7"},
        {"for=6.6.6.6,for=198.51.100.7, for=10.1.1.1 , for=127.0.0.1", "", Kind::address,
         "198.51.100.7"},
        {"for=unknown, for=198.51.100.7", "", Kind::address, "198.51.100.7"},
        {"proto=http, for=198.51.100.7", "", Kind::address, "198.51.100.7"},
        // Proxies all the way: the first of them.
        {"for=10.0.0.9, for=127.0.0.1", "", Kind::address, "10.0.0.9"},
        // Forwarded wins over X-Forwarded-For.
        {"for=198.51.100.7", "6.6.6.6", Kind::address, "198.51.100.7"},
        {"", "198.51.100.7", Kind::address, "198.51.100.7"},
        {"", "6.6.6.6, 198.51.100.7,10.0.0.2", Kind::address, "198.51.100.7"},
        {"", "2001:db8::1", Kind::address, "2001:db8::1"},
        {"", "[2001:db8::1]:80, fd00::2", Kind::address, "2001:db8::1"},
        {"", "198.51.100.7:5555", Kind::address, "198.51.100.7"},
        {"", "::ffff:198.51.100.7", Kind::address, "198.51.100.7"},
        {"", "junk, 198.51.100.7", Kind::address, "198.51.100.7"},
        // What no trusted proxy writes where it is read.
        {"for=198.51.100.7, for=unknown", "", Kind::malformed, ""},
        {"for=_hidden", "", Kind::malformed, ""},
        {"for=proxy.example", "", Kind::malformed, ""},
        {"for=198.51.100.7;for=6.6.6.6", "", Kind::malformed, ""},
        {"for=\"198.51.100.7", "", Kind::malformed, ""},
        {"for=[2001:db8::1]:x", "", Kind::malformed, ""},
        {"for=[198.51.100.7]", "", Kind::malformed, ""},
        {"for=198.51.100.7, ", "", Kind::malformed, ""},
        {"by=127.0.0.1", "", Kind::malformed, ""},
        {"for", "", Kind::malformed, ""},
        {"", "198.51.100.7, junk", Kind::malformed, ""},
        {"", "198.51.100.7:99999x", Kind::malformed, ""},
        {"", " , ", Kind::malformed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forwarded) + " | " + c.x_forwarded_for);
        const auto f = forwarded_for(c.forwarded, c.x_forwarded_for, trusted);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.address, c.address);
    }
}

}  // namespace

// The PROXY header of a TCP proxy, version 1 and 2: the caller's address
// when the header is whole and right, a refusal for anything else, and
// never a byte read past the header's end.
#include "lines/proxy_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using board::lines::parse_proxy_header;
using board::lines::PROXY_HEADER_LIMIT;
using board::lines::ProxyParse;

// The length is given because the fifth byte is NUL: built from the bare literal, the string would
// end after four bytes.
const std::string kSignature("\r\n\r\n\0\r\nQUIT\n", 12);

// A version 2 header: command byte, family byte, then `body` with its length.
std::string v2(unsigned char command, unsigned char family, const std::string& body) {
    // The length goes out as two bytes, high byte first: a body of 312 bytes gives 0x01 0x38. It
    // is taken from the body itself, so a case with a short body has a header that is whole but
    // too small for its family, not one still waiting for bytes.
    return kSignature + static_cast<char>(command) + static_cast<char>(family) +
           static_cast<char>(body.size() >> 8) + static_cast<char>(body.size() & 0xff) + body;
}

// Source address, destination address, then the two ports, 12 bytes in all. The explicit lengths
// keep the NUL bytes of 127.0.0.1.
const std::string kInet4 = std::string("\xc6\x33\x64\x07", 4) + std::string("\x7f\0\0\x01", 4) +
                           std::string("\x30\x39\x09\x1b", 4);  // 198.51.100.7:12345 -> :2331
// The source must be exactly 16 bytes; with the zero destination and four port bytes the block is
// 36 long.
std::string inet6(const std::string& source16) {
    return source16 + std::string(16, '\0') + std::string(4, '\x01');
}

TEST(ProxyHeader, GivesTheCallersAddressOfAWholeHeader) {
    struct Case {
        const char* name;
        std::string header;
        // Empty where the header is valid but names no caller's address, which is a different
        // result from a refusal.
        std::optional<std::string> source;
    };
    const std::string db8 = "\x20\x01\x0d\xb8" + std::string(11, '\0') + "\x01";
    const std::string mapped = std::string(10, '\0') + std::string("\xff\xff\xc0\x00\x02\x05", 6);
    // The five extension bytes count in the length field, 17 in place of 12, and so in the
    // header's size, but do not change the source. A local command gives no source even with a
    // full address block behind it.
    const Case cases[] = {
        {"v1 TCP4", "PROXY TCP4 198.51.100.7 127.0.0.1 12345 2323\r\n", "198.51.100.7"},
        {"v1 TCP6", "PROXY TCP6 2001:db8::1 ::1 65535 0\r\n", "2001:db8::1"},
        {"v1 TCP6 of an IPv4 caller", "PROXY TCP6 ::ffff:192.0.2.5 ::1 1 2\r\n", "192.0.2.5"},
        {"v1 unknown", "PROXY UNKNOWN\r\n", std::nullopt},
        {"v1 unknown with addresses", "PROXY UNKNOWN ff:: ff:: 1 2\r\n", std::nullopt},
        {"v2 TCP over IPv4", v2(0x21, 0x11, kInet4), "198.51.100.7"},
        {"v2 with extensions", v2(0x21, 0x11, kInet4 + std::string("\x04\x00\x02hi", 5)),
         "198.51.100.7"},
        {"v2 TCP over IPv6", v2(0x21, 0x21, inet6(db8)), "2001:db8::1"},
        {"v2 IPv6 of an IPv4 caller", v2(0x21, 0x21, inet6(mapped)), "192.0.2.5"},
        {"v2 local (a health check)", v2(0x20, 0x00, ""), std::nullopt},
        {"v2 local ignores its family", v2(0x20, 0x11, kInet4), std::nullopt},
        {"v2 unspecified family", v2(0x21, 0x00, ""), std::nullopt},
        {"v2 unix socket", v2(0x21, 0x31, std::string(216, 'u')), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's own bytes behind the header are not the header's.
        const auto h = parse_proxy_header(c.header + "\xff\xfd\x01USER");
        ASSERT_EQ(h.state, ProxyParse::complete);
        // The bytes added behind the header must not be counted, or a front end would lose the
        // start of what the caller sent.
        EXPECT_EQ(h.size, c.header.size());
        EXPECT_EQ(h.source, c.source);
    }
}

TEST(ProxyHeader, RefusesWhatNoProxySends) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The body alone is 12 bytes over the limit, before the 16 bytes in front of it are counted.
    std::string too_long = v2(0x21, 0x11, kInet4 + std::string(PROXY_HEADER_LIMIT, 'x'));
    // Some cases miss by one: port 65536 is just past the highest, and 11 address bytes are one
    // short of the 12 for IPv4. The IPv6 case has 12 where 36 are needed. The long UNKNOWN line is
    // 14 + 100 + 2 = 116 bytes.
    const Case cases[] = {
        {"no header: a caller typing", "Alice\r\n"},
        {"no header: telnet", "\xff\xfb\x18\xff\xfb\x1f"},
        {"lower case", "proxy TCP4 198.51.100.7 127.0.0.1 1 2\r\n"},
        {"v1 unknown family", "PROXY UDP4 198.51.100.7 127.0.0.1 1 2\r\n"},
        {"v1 IPv6 as TCP4", "PROXY TCP4 ::1 ::1 1 2\r\n"},
        {"v1 IPv4 as TCP6", "PROXY TCP6 198.51.100.7 127.0.0.1 1 2\r\n"},
        {"v1 a name", "PROXY TCP4 example.org 127.0.0.1 1 2\r\n"},
        {"v1 a port too high", "PROXY TCP4 198.51.100.7 127.0.0.1 65536 2\r\n"},
        {"v1 a port missing", "PROXY TCP4 198.51.100.7 127.0.0.1 1\r\n"},
        {"v1 two spaces", "PROXY TCP4  198.51.100.7 127.0.0.1 1 2\r\n"},
        {"v1 a word too many", "PROXY TCP4 198.51.100.7 127.0.0.1 1 2 3\r\n"},
        {"v1 LF alone", "PROXY TCP4 198.51.100.7 127.0.0.1 1 2\n"},
        {"v1 CR alone", "PROXY TCP4 198.51.100.7 127.0.0.1 1 2\rX"},
        {"v1 a control byte", std::string("PROXY TCP4 198.51.100.7\0 127.0.0.1 1 2\r\n", 41)},
        {"v1 longer than 107 bytes", "PROXY UNKNOWN " + std::string(100, 'a') + "\r\n"},
        {"v2 version 1", v2(0x11, 0x11, kInet4)},
        {"v2 unknown command", v2(0x22, 0x11, kInet4)},
        {"v2 datagrams", v2(0x21, 0x12, kInet4)},
        {"v2 unknown family", v2(0x21, 0x41, kInet4)},
        {"v2 addresses cut short", v2(0x21, 0x11, kInet4.substr(0, 11))},
        {"v2 IPv6 addresses cut short", v2(0x21, 0x21, kInet4)},
        {"v2 beyond the size bound", too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must be invalid and not incomplete, which would leave a reader waiting for
        // bytes that never come.
        EXPECT_EQ(parse_proxy_header(c.bytes).state, ProxyParse::invalid);
    }
}

// Read as a front end reads it, `more` bytes at a time: every prefix asks
// for bytes of the header only, and the last gives the whole header.
TEST(ProxyHeader, AsksOnlyForTheHeadersOwnBytes) {
    const std::string headers[] = {
        "PROXY UNKNOWN\r\n",
        "PROXY TCP4 198.51.100.7 127.0.0.1 12345 2323\r\n",
        "PROXY TCP6 2001:db8:ffff:ffff:ffff:ffff:ffff:ffff 2001:db8:ffff:ffff:ffff:ffff:ffff:ffff "
        "65535 65535\r\n",
        v2(0x20, 0x00, ""),
        v2(0x21, 0x11, kInet4 + std::string(300, 't')),
    };
    for (const std::string& header : headers) {
        SCOPED_TRACE(header.size());
        std::size_t read = 0;
        // Parsing nothing gives the first count to read, so the loop needs no minimum size of its
        // own.
        auto h = parse_proxy_header("");
        int steps = 0;
        while (h.state == ProxyParse::incomplete) {
            // An incomplete answer asking for nothing would make this loop spin without progress.
            ASSERT_GT(h.more, 0u);
            // The count comes on top of what was read already. Each round parses again from the
            // first byte, as the parser is given the whole prefix every time.
            read += h.more;
            ASSERT_LE(read, header.size()) << "read past the header";
            h = parse_proxy_header(std::string_view(header).substr(0, read));
            // Bounds the number of reads, so a parser that asked for one byte at a time would fail
            // on the 328-byte header.
            ASSERT_LT(++steps, 200);
        }
        ASSERT_EQ(h.state, ProxyParse::complete);
        EXPECT_EQ(h.size, header.size());
        EXPECT_EQ(read, header.size());
    }
    // A stream that cannot become a header is refused at its first bytes.
    EXPECT_EQ(parse_proxy_header("GET").state, ProxyParse::invalid);
    // Four bytes match the version 2 signature and the fifth does not, which is enough to refuse;
    // the three bytes below could still become one.
    EXPECT_EQ(parse_proxy_header("\r\n\r\n\x01").state, ProxyParse::invalid);
    EXPECT_EQ(parse_proxy_header("\r\n\r").state, ProxyParse::incomplete);
}

}  // namespace

// Callers who send what no terminal sends: each case is a list of steps
// (bytes to send, then text the board must answer with, if any), followed by
// the checks that the board is unharmed.
#include "hostile_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <ostream>

namespace hostile {
namespace {

constexpr char IAC = '\xff';

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
    return s;
}

// 1 MiB of commands: every verb for every option, and the plain commands.
std::string iac_flood() {
    std::string s;
    while (s.size() < (1u << 20)) {
        for (int option = 0; option < 256; ++option)
            for (int verb : {251, 252, 253, 254})
                s += bytes({255, verb, option});
        for (int command = 240; command <= 249; ++command)
            s += bytes({255, command});
    }
    return s;
}

// A TLS 1.2 ClientHello for "localhost" and then a fatal alert.
std::string tls_client_hello() {
    std::string body = bytes({0x03, 0x03});  // client version
    for (int i = 0; i < 32; ++i)
        body.push_back(static_cast<char>(i * 37 + 11));  // random
    body += bytes({0x00});                               // no session id
    body += bytes({0x00, 0x06, 0x13, 0x01, 0xc0, 0x2f, 0x00, 0xff});
    body += bytes({0x01, 0x00});  // compression: none
    const std::string sni =
        bytes({0x00, 0x00, 0x00, 0x0e, 0x00, 0x0c, 0x00, 0x00, 0x09}) + "localhost";
    body += bytes({0x00, static_cast<int>(sni.size())}) + sni;
    std::string handshake = bytes({0x01, 0x00, 0x00, static_cast<int>(body.size())}) + body;
    return bytes({0x16, 0x03, 0x01, 0x00, static_cast<int>(handshake.size())}) + handshake;
}

struct Step {
    std::string send;
    std::string expect;  // nothing to wait for when empty
};

struct StreamCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

const StreamCase stream_cases[] = {
    {"IacFlood", {{iac_flood(), ""}, {"Alice\r\n", "Password: "}, {"wrong\r\n", "Logon refused"}}},
    {"EndlessSubnegotiation",
     {{bytes({255, 250, 31}) + std::string(8u << 20, 'x'), ""},
      {bytes({255, 240}) + "Alice\r\n", "Password: "}}},
    {"MegabyteLine",
     {{std::string(1u << 20, 'A') + "\r\n", "Password: "}, {"x\r\n", "Logon refused"}}},
    {"NulAndFfBytes",
     {{std::string("\0\0NEW\r\0", 7), "Choose a User-ID: "},
      {std::string("Ali\0ce\r\0", 8), "that user-id is taken"},
      {"Bad" + bytes({255, 255}) + "Id\r\n", "a user-id has only letters"},
      {bytes({255, 255, 255, 255, 255, 0x41}) + "\r\n", "a user-id has 3 to 29 characters"},
      {std::string(1000, '\0') + std::string(1000, IAC), ""}}},
    {"HttpRequest",
     {{"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: probe/1.0\r\nAccept: */*\r\n\r\n",
       "Logon refused"}}},
    {"TlsClientHello",
     {{tls_client_hello(), ""}, {bytes({0x15, 0x03, 0x03, 0x00, 0x02, 2, 40}), ""}}},
};

class ByteStream : public HostileTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ByteStream, LeavesTheBoardUnharmed) {
    Caller hostile(board_.port());
    ASSERT_TRUE(hostile.expect("User-ID: ")) << hostile.excerpt();
    for (const Step& step : GetParam().steps) {
        ASSERT_TRUE(hostile.send(step.send)) << "the board hung up:\n" << hostile.excerpt();
        if (!step.expect.empty()) {
            ASSERT_TRUE(hostile.expect(step.expect)) << "no \"" << step.expect << "\":\n"
                                                     << hostile.excerpt();
        }
    }
    hostile.close();
    expect_board_unharmed();
}

INSTANTIATE_TEST_SUITE_P(Hostile, ByteStream, ::testing::ValuesIn(stream_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace hostile

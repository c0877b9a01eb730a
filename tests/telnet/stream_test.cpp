// The byte stream: data, IAC escapes and commands, in any chunking.
#include "telnet/protocol.h"
#include "telnet_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace board::telnet {
namespace {

using test::bytes;
using test::iac;
using test::sub;

// Compares what a Protocol returns as data, and what it queues as replies, with the values each
// test expects. The table's rows run twice, first as one read and then cut into chunks, on a new
// Protocol for each way of cutting. Tests that look at the replies call take_output() right after
// construction, because a new connection already has its opening offers queued and they would come
// first in the comparison. The single tests after the table follow state that lasts from one read
// to the next, and the encoding of outgoing text.
struct StreamCase {
    const char* name;
    std::string input;
    std::string data;
    std::string output;  // after the opening offers
};

class Stream : public testing::TestWithParam<StreamCase> {};

const std::string ayt = std::string(Protocol::ayt_reply);

// CommandsIgnored also holds an SE with no sub-negotiation open and the undefined command 7;
// neither reaches the data. In NegotiationBetweenData the WILL brings only the SEND request, not a
// DO, and the type report itself brings no reply.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Stream,
    testing::Values(
        StreamCase{"PlainData", "hello\r\n", "hello\r\n", ""},
        StreamCase{"DoubledIacIsData", bytes({'a', cmd::IAC, cmd::IAC, 'b'}),
                   bytes({'a', cmd::IAC, 'b'}), ""},
        StreamCase{"FourIacsAreTwo", bytes({cmd::IAC, cmd::IAC, cmd::IAC, cmd::IAC}),
                   bytes({cmd::IAC, cmd::IAC}), ""},
        StreamCase{"CrNulPassesToTheLineAssembler", bytes({'a', '\r', 0, 'b'}),
                   bytes({'a', '\r', 0, 'b'}), ""},
        StreamCase{
            "CommandsIgnored",
            bytes({'a',      cmd::IAC, cmd::NOP, cmd::IAC, cmd::GA, cmd::IAC, cmd::DM, cmd::IAC,
                   cmd::BRK, cmd::IAC, cmd::IP,  cmd::IAC, cmd::AO, cmd::IAC, cmd::EC, cmd::IAC,
                   cmd::EL,  cmd::IAC, cmd::SE,  cmd::IAC, 7,       'b'}),
            "ab", ""},
        StreamCase{"AytAnsweredOncePerRead",
                   bytes({'a', cmd::IAC, cmd::AYT, cmd::IAC, cmd::AYT, 'b'}), "ab", ayt},
        StreamCase{"NegotiationBetweenData",
                   "x" + iac(cmd::DO, opt::LINEMODE) + "y" + iac(cmd::WILL, opt::TERMINAL_TYPE) +
                       sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + "ANSI") + "z",
                   "xyz",
                   iac(cmd::WONT, opt::LINEMODE) + bytes({cmd::IAC, cmd::SB, opt::TERMINAL_TYPE,
                                                          ttype::SEND, cmd::IAC, cmd::SE})}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_P(Stream, WholeRead) {
    const StreamCase& c = GetParam();
    Protocol p;
    p.take_output();
    EXPECT_EQ(p.receive(c.input), c.data);
    EXPECT_EQ(p.take_output(), c.output);
}

// Every split into two reads, and one byte per read, gives the same data and
// replies: the parser keeps its state, an IAC at the end of a read included.
TEST_P(Stream, AnyChunking) {
    const StreamCase& c = GetParam();
    // Cuts run from 1 to size - 1, so neither read is empty.
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        Protocol p;
        p.take_output();
        std::string data = p.receive(c.input.substr(0, cut));
        data += p.receive(c.input.substr(cut));
        EXPECT_EQ(data, c.data) << "cut at " << cut;
        // The AYT row's reply count depends on the cut: at 3 each read holds one AYT and two
        // replies come, at 5 both are in the first read and one comes. Only its data can be
        // compared.
        if (c.output != ayt) {
            EXPECT_EQ(p.take_output(), c.output) << "cut at " << cut;
        }
    }
    Protocol p;
    p.take_output();
    std::string data;
    for (char ch : c.input)
        data += p.receive(std::string_view(&ch, 1));
    EXPECT_EQ(data, c.data);
}

TEST(Stream, IacAtTheEndOfARead) {
    Protocol p;
    p.take_output();
    EXPECT_EQ(p.receive(bytes({'a', cmd::IAC})), "a");
    // The first IAC completes the pair begun in the read before, giving one data byte; the last
    // one waits for the DO and ECHO of the next two reads.
    EXPECT_EQ(p.receive(bytes({cmd::IAC, 'b', cmd::IAC})), bytes({cmd::IAC, 'b'}));
    EXPECT_EQ(p.receive(bytes({cmd::DO})), "");
    EXPECT_EQ(p.receive(bytes({opt::ECHO, 'c'})), "c");
    EXPECT_TRUE(p.echoing());
    EXPECT_FALSE(p.has_output());
}

TEST(Stream, AytAnsweredInEveryRead) {
    Protocol p;
    p.take_output();
    p.receive(bytes({cmd::IAC, cmd::AYT}));
    // Two requests in this read count once, so three in all give two replies, queued until taken.
    p.receive(bytes({cmd::IAC, cmd::AYT, cmd::IAC, cmd::AYT}));
    EXPECT_EQ(p.take_output(), ayt + ayt);
}

TEST(Stream, EncodeFollowsTheBinaryModeTheClientGranted) {
    Protocol p;
    // Outside binary mode a CR not followed by LF is sent as CR NUL.
    EXPECT_EQ(p.encode("a\rb"), bytes({'a', '\r', 0, 'b'}));
    p.receive(iac(cmd::DO, opt::BINARY));
    EXPECT_EQ(p.encode("a\rb"), "a\rb");
    // Binary mode frees the CR only; an IAC is still doubled.
    EXPECT_EQ(p.encode(bytes({cmd::IAC})), bytes({cmd::IAC, cmd::IAC}));
}

}  // namespace
}  // namespace board::telnet

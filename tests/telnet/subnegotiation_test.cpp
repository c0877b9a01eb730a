// Window size and terminal type reports, and sub-negotiations that are too long
// or never end.
#include "telnet/protocol.h"
#include "telnet_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace board::telnet {
namespace {

using test::bytes;
using test::iac;
using test::sub;

// A connection whose client has agreed to report its window size and type.
class Reports : public testing::Test {
  protected:
    // Without these two WILLs the reports would be ignored, as the Unasked tests show. Draining
    // the output afterwards lets has_output() speak for the reports alone.
    Reports() {
        p.receive(iac(cmd::WILL, opt::NAWS) + iac(cmd::WILL, opt::TERMINAL_TYPE));
        p.take_output();
    }
    // Each chunk is one read. The result is the text left over as data, which is empty when the
    // chunks hold nothing but sub-negotiations.
    std::string feed(const std::vector<std::string>& chunks) {
        std::string data;
        for (const auto& c : chunks)
            data += p.receive(c);
        return data;
    }
    Protocol p;
};

// An expected size equal to the default, 80 x 24, also means that no event may be raised.
struct NawsCase {
    const char* name;
    std::vector<std::string> chunks;
    WindowSize expected;
};

class Naws : public Reports, public testing::WithParamInterface<NawsCase> {};

TEST_P(Naws, SetsBelievableSizes) {
    const NawsCase& c = GetParam();
    EXPECT_EQ(feed(c.chunks), "");
    EXPECT_EQ(p.window_size(), c.expected);
    // An event is due just when the size has left the default. Polling takes it out of the queue,
    // so the second poll must find nothing.
    EXPECT_EQ(p.poll_event() == Event::window_size_changed, c.expected != WindowSize{});
    EXPECT_EQ(p.poll_event(), std::nullopt);
    EXPECT_FALSE(p.has_output());
}

// Nine bytes: IAC SB NAWS, four of payload, IAC SE. Cutting at 4 therefore parts the two bytes of
// the width, and cutting at 8 parts the final IAC from its SE.
const std::string naws_132x43 = sub(opt::NAWS, bytes({0, 132, 0, 43}));

// Each size is two bytes, high byte first: 1 and 255 give 256 + 255 = 511. A zero keeps the old
// value of that side only, so 0 x 50 becomes 80 x 50. The absurd report is 65535 x 10000, its four
// IACs being two bytes of 255. A payload of three or five bytes is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Naws,
    testing::Values(
        NawsCase{"Whole", {naws_132x43}, {132, 43}},
        NawsCase{"SplitMidValue", {naws_132x43.substr(0, 4), naws_132x43.substr(4)}, {132, 43}},
        NawsCase{"SplitBeforeSe", {naws_132x43.substr(0, 8), naws_132x43.substr(8)}, {132, 43}},
        // 255 is doubled inside the sub-negotiation; the split falls between the two.
        NawsCase{"DoubledIac",
                 {bytes({cmd::IAC, cmd::SB, opt::NAWS, 0, cmd::IAC}),
                  bytes({cmd::IAC, 0, 50, cmd::IAC, cmd::SE})},
                 {255, 50}},
        NawsCase{
            "DoubledIacHigh", {sub(opt::NAWS, bytes({1, cmd::IAC, cmd::IAC, 0, 60}))}, {511, 60}},
        NawsCase{"ZeroWidthKeepsWidth", {sub(opt::NAWS, bytes({0, 0, 0, 50}))}, {80, 50}},
        NawsCase{"ZeroBoth", {sub(opt::NAWS, bytes({0, 0, 0, 0}))}, {80, 24}},
        NawsCase{"AbsurdlyLarge",
                 {sub(opt::NAWS, bytes({cmd::IAC, cmd::IAC, cmd::IAC, cmd::IAC, 0x27, 0x10}))},
                 {80, 24}},
        NawsCase{"TooSmall", {sub(opt::NAWS, bytes({0, 1, 0, 1}))}, {80, 24}},
        NawsCase{"ShortPayload", {sub(opt::NAWS, bytes({0, 100, 0}))}, {80, 24}},
        NawsCase{"LongPayload", {sub(opt::NAWS, bytes({0, 100, 0, 30, 0}))}, {80, 24}},
        NawsCase{"NoReport", {}, {80, 24}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Reports, NawsEventOnlyWhenTheSizeChanges) {
    p.receive(naws_132x43);
    EXPECT_EQ(p.poll_event(), Event::window_size_changed);
    p.receive(naws_132x43);
    EXPECT_EQ(p.poll_event(), std::nullopt);
}

// Uses a bare Protocol rather than the fixture, which would have agreed to NAWS already.
TEST(NawsUnasked, Ignored) {
    Protocol p;
    p.receive(iac(cmd::WONT, opt::NAWS) + naws_132x43);
    EXPECT_EQ(p.window_size(), (WindowSize{80, 24}));
}

TEST_F(Reports, TerminalType) {
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + "xterm-256color"));
    EXPECT_EQ(p.terminal_type(), "xterm-256color");
    EXPECT_EQ(p.poll_event(), Event::terminal_type_changed);
    // Control bytes, spaces and bytes above 0x7E are left out; the text is cut.
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS, 'V', 0x1B, 'T', ' ', 0x80, '1', 0, '0',
                                             cmd::IAC, cmd::IAC, '0'})));
    // ESC, the space, 0x80, NUL and the 255 from the doubled IAC drop out, leaving V, T, 1, 0, 0.
    EXPECT_EQ(p.terminal_type(), "VT100");
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + std::string(100, 'A')));
    EXPECT_EQ(p.terminal_type(), std::string(max_terminal_type, 'A'));
    // Not an IS, or nothing left: the type stays.
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::SEND}) + "ANSI"));
    // Both characters are control bytes, so filtering leaves an empty name, and that does not
    // replace the old one.
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS, 0x01, 0x02})));
    p.receive(sub(opt::TERMINAL_TYPE, ""));
    EXPECT_EQ(p.terminal_type(), std::string(max_terminal_type, 'A'));
    // A type report is not answered with another SEND.
    EXPECT_FALSE(p.has_output());
}

TEST(TerminalTypeUnasked, Ignored) {
    Protocol p;
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + "ANSI"));
    EXPECT_EQ(p.terminal_type(), "");
}

TEST_F(Reports, SubnegotiationAtTheCapIsKept) {
    // Option byte + IS + 254 characters = 256 bytes.
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + std::string(254, 'B')));
    EXPECT_EQ(p.terminal_type(), std::string(max_terminal_type, 'B'));
    // A doubled IAC counts as one byte: 400 bytes on the wire, 206 kept.
    std::string doubled;
    // Counted on the wire this would pass the cap of 256 and be dropped. Unescaped it is option
    // byte + IS + 200 + 4 = 206; the 255s are then filtered out of the name.
    for (int i = 0; i < 200; ++i)
        doubled += bytes({cmd::IAC, cmd::IAC});
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + doubled + "ANSI"));
    EXPECT_EQ(p.terminal_type(), "ANSI");
}

// Option byte + IS + 255 characters = 257, one over the cap. The name stays empty instead of being
// cut, and the closing SE still brings the parser back to data.
TEST_F(Reports, LongerSubnegotiationIsDroppedWhole) {
    p.receive(sub(opt::TERMINAL_TYPE, bytes({ttype::IS}) + std::string(255, 'B')));
    EXPECT_EQ(p.terminal_type(), "");
    EXPECT_EQ(p.receive("ok"), "ok");
}

TEST_F(Reports, EndlessSubnegotiationSwallowsNoMemoryAndNoData) {
    p.receive(bytes({cmd::IAC, cmd::SB, opt::NAWS}));
    const std::string junk(64 * 1024, 'x');
    // 64 reads of 64 KiB make 4 MiB inside one sub-negotiation, all of it discarded until the IAC
    // SE.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p.receive(junk), "");
    EXPECT_EQ(p.receive(bytes({cmd::IAC, cmd::SE}) + "after"), "after");
    EXPECT_EQ(p.window_size(), (WindowSize{80, 24}));
    EXPECT_EQ(p.poll_event(), std::nullopt);
}

TEST_F(Reports, CommandInsideSubnegotiationAbandonsIt) {
    // The client never closes the NAWS report but sends a request after it.
    EXPECT_EQ(p.receive(bytes({cmd::IAC, cmd::SB, opt::NAWS, 0, 100, 0}) +
                        iac(cmd::DO, opt::LINEMODE) + "x"),
              "x");
    // The DO is obeyed as a normal command although no SE came before it, and the three payload
    // bytes collected so far are not used as a size.
    EXPECT_EQ(p.take_output(), iac(cmd::WONT, opt::LINEMODE));
    EXPECT_EQ(p.window_size(), (WindowSize{80, 24}));
}

}  // namespace
}  // namespace board::telnet

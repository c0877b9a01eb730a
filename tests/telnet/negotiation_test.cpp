// Option negotiation: the opening offers, the replies to the client's requests
// and that no client behaviour makes the negotiation run forever.
#include "telnet/protocol.h"
#include "telnet_bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace board::telnet {
namespace {

using test::bytes;
using test::iac;

const std::string ttype_send =
    bytes({cmd::IAC, cmd::SB, opt::TERMINAL_TYPE, ttype::SEND, cmd::IAC, cmd::SE});

TEST(Negotiation, OffersAtConnect) {
    Protocol p;
    EXPECT_EQ(p.take_output(), iac(cmd::WILL, opt::ECHO) + iac(cmd::WILL, opt::SGA) +
                                   iac(cmd::DO, opt::SGA) + iac(cmd::WILL, opt::BINARY) +
                                   iac(cmd::DO, opt::BINARY) + iac(cmd::DO, opt::NAWS) +
                                   iac(cmd::DO, opt::TERMINAL_TYPE));
    EXPECT_FALSE(p.has_output());
    EXPECT_FALSE(p.echoing());
    EXPECT_FALSE(p.binary_in());
    EXPECT_FALSE(p.binary_out());
    EXPECT_EQ(p.window_size(), (WindowSize{80, 24}));
    EXPECT_EQ(p.terminal_type(), "");
}

struct ReplyCase {
    const char* name;
    std::string before;    // sent by the client first, replies discarded
    std::string request;   // the request whose reply is checked
    std::string expected;  // the board's reply
    bool echoing;
    bool binary_out;
};

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AnswerEachRequestOnce) {
    const ReplyCase& c = GetParam();
    Protocol p;
    p.take_output();
    EXPECT_EQ(p.receive(c.before), "");
    p.take_output();
    EXPECT_EQ(p.receive(c.request), "");
    EXPECT_EQ(p.take_output(), c.expected);
    EXPECT_EQ(p.echoing(), c.echoing);
    EXPECT_EQ(p.binary_out(), c.binary_out);
    // The same request again is either a no-op or refused again, never more.
    p.receive(c.request);
    const std::string again = p.take_output();
    EXPECT_TRUE(again.empty() || again == c.expected) << testing::PrintToString(again);
}

INSTANTIATE_TEST_SUITE_P(
    Options, Replies,
    testing::Values(
        // Answers to the board's own offers complete them without a reply.
        ReplyCase{"DoEchoAccepts", "", iac(cmd::DO, opt::ECHO), "", true, false},
        ReplyCase{"DontEchoDeclines", "", iac(cmd::DONT, opt::ECHO), "", false, false},
        ReplyCase{"DoBinary", "", iac(cmd::DO, opt::BINARY), "", false, true},
        ReplyCase{"WillNaws", "", iac(cmd::WILL, opt::NAWS), "", false, false},
        ReplyCase{"WontNaws", "", iac(cmd::WONT, opt::NAWS), "", false, false},
        ReplyCase{"WillTtypeAsksForType", "", iac(cmd::WILL, opt::TERMINAL_TYPE), ttype_send, false,
                  false},
        // Options the board does not do are refused, on either side.
        ReplyCase{"DoLinemodeRefused", "", iac(cmd::DO, opt::LINEMODE),
                  iac(cmd::WONT, opt::LINEMODE), false, false},
        ReplyCase{"WillLinemodeRefused", "", iac(cmd::WILL, opt::LINEMODE),
                  iac(cmd::DONT, opt::LINEMODE), false, false},
        ReplyCase{"ClientEchoRefused", "", iac(cmd::WILL, opt::ECHO), iac(cmd::DONT, opt::ECHO),
                  false, false},
        ReplyCase{"BoardNawsRefused", "", iac(cmd::DO, opt::NAWS), iac(cmd::WONT, opt::NAWS), false,
                  false},
        ReplyCase{"Option200Refused", "", iac(cmd::DO, 200), iac(cmd::WONT, 200), false, false},
        ReplyCase{"DontUnknownIgnored", "", iac(cmd::DONT, 200), "", false, false},
        ReplyCase{"WontUnknownIgnored", "", iac(cmd::WONT, 200), "", false, false},
        // Changes of mind after the opening exchange.
        ReplyCase{"EchoLaterAccepted", iac(cmd::DONT, opt::ECHO), iac(cmd::DO, opt::ECHO),
                  iac(cmd::WILL, opt::ECHO), true, false},
        ReplyCase{"EchoLaterStopped", iac(cmd::DO, opt::ECHO), iac(cmd::DONT, opt::ECHO),
                  iac(cmd::WONT, opt::ECHO), false, false},
        ReplyCase{"BinaryLaterStopped", iac(cmd::DO, opt::BINARY), iac(cmd::DONT, opt::BINARY),
                  iac(cmd::WONT, opt::BINARY), false, false},
        ReplyCase{"ClientBinaryStopped", iac(cmd::WILL, opt::BINARY), iac(cmd::WONT, opt::BINARY),
                  iac(cmd::DONT, opt::BINARY), false, false},
        ReplyCase{"TtypeAgainAsksAgain",
                  iac(cmd::WILL, opt::TERMINAL_TYPE) + iac(cmd::WONT, opt::TERMINAL_TYPE),
                  iac(cmd::WILL, opt::TERMINAL_TYPE), iac(cmd::DO, opt::TERMINAL_TYPE) + ttype_send,
                  false, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(Negotiation, ReportsModeChangesAsEvents) {
    Protocol p;
    p.receive(iac(cmd::DO, opt::ECHO) + iac(cmd::WILL, opt::BINARY));
    EXPECT_TRUE(p.binary_in());
    EXPECT_EQ(p.poll_event(), Event::echo_changed);
    EXPECT_EQ(p.poll_event(), Event::binary_changed);
    EXPECT_EQ(p.poll_event(), std::nullopt);
    p.receive(iac(cmd::DO, opt::ECHO));  // no change, no event
    EXPECT_EQ(p.poll_event(), std::nullopt);
}

// What a client sends back for one negotiation command of the board.
using Peer = std::function<std::string(int verb, int option)>;

// Plays the board against `peer` until the board has nothing more to send;
// returns how many exchanges that took, or -1 after `limit` of them.
int rounds_until_quiet(Protocol& board, const Peer& peer, int limit = 10) {
    std::string to_client = board.take_output();
    for (int round = 0; round < limit; ++round) {
        if (to_client.empty()) return round;
        std::string to_board;
        for (std::size_t i = 0; i + 2 < to_client.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(to_client[i]);
            const auto verb = static_cast<std::uint8_t>(to_client[i + 1]);
            if (b == cmd::IAC && verb >= cmd::WILL && verb <= cmd::DONT) {
                to_board += peer(verb, static_cast<std::uint8_t>(to_client[i + 2]));
                i += 2;
            }
        }
        board.receive(to_board);
        to_client = board.take_output();
    }
    return -1;
}

int opposite(int verb) {
    switch (verb) {
    case cmd::WILL:
        return cmd::DONT;
    case cmd::WONT:
        return cmd::DO;
    case cmd::DO:
        return cmd::WONT;
    default:
        return cmd::WILL;
    }
}

int agreeing(int verb) {
    switch (verb) {
    case cmd::WILL:
        return cmd::DO;
    case cmd::WONT:
        return cmd::DONT;
    case cmd::DO:
        return cmd::WILL;
    default:
        return cmd::WONT;
    }
}

TEST(Negotiation, EndsWithAContraryClient) {
    Protocol p;
    const int rounds =
        rounds_until_quiet(p, [](int verb, int option) { return iac(opposite(verb), option); });
    EXPECT_GE(rounds, 1);
    EXPECT_LE(rounds, 3);
    EXPECT_FALSE(p.echoing());
    EXPECT_FALSE(p.binary_out());
}

TEST(Negotiation, EndsWithAnAgreeingClient) {
    Protocol p;
    const int rounds =
        rounds_until_quiet(p, [](int verb, int option) { return iac(agreeing(verb), option); });
    EXPECT_GE(rounds, 1);
    EXPECT_LE(rounds, 3);
    EXPECT_TRUE(p.echoing());
    EXPECT_TRUE(p.binary_in());
    EXPECT_TRUE(p.binary_out());
}

TEST(Negotiation, EndsWithAClientRepeatingEachRequestTwice) {
    Protocol p;
    const int rounds = rounds_until_quiet(p, [](int verb, int option) {
        // Agrees, then asks for the option in the board's direction as well.
        const int mirrored = verb == cmd::WILL ? cmd::DO : verb == cmd::DO ? cmd::WILL : verb;
        return iac(agreeing(verb), option) + iac(agreeing(verb), option) + iac(mirrored, option);
    });
    EXPECT_GE(rounds, 1);
    EXPECT_LE(rounds, 4);
}

TEST(Negotiation, TwoBoardsSettle) {
    Protocol a;
    Protocol b;
    std::string a_to_b = a.take_output();
    std::string b_to_a = b.take_output();
    int rounds = 0;
    for (; rounds < 20 && !(a_to_b.empty() && b_to_a.empty()); ++rounds) {
        a.receive(b_to_a);
        b.receive(a_to_b);
        a_to_b = a.take_output();
        b_to_a = b.take_output();
    }
    EXPECT_LT(rounds, 5);
    // Each refuses to echo for the other, and both agree on binary.
    EXPECT_FALSE(a.echoing());
    EXPECT_TRUE(a.binary_in());
    EXPECT_TRUE(a.binary_out());
}

}  // namespace
}  // namespace board::telnet

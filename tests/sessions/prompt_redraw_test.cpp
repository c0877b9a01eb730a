// A telnet caller at a prompt gets text from elsewhere (an advert sent by
// another line's call): the text takes a line of its own, then the prompt and
// what the caller had typed come back, and the caller types on as if nothing
// had come between. The caller's keys go through a real telnet line over a
// loopback socket; what the board commits for the line is what its screen shows.
#include "accounts/account_layout.h"
#include "accounts/passwords.h"
#include "lines/front_end.h"
#include "lines/io_threads.h"
#include "lines/password_pool.h"
#include "lines/refusal_log.h"
#include "plain_messages.h"
#include "telnet/telnet_line.h"
#include "test_board.h"
#include "virtual_screen.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using boost::asio::ip::tcp;
using testing_support::VirtualScreen;

namespace {

const char* const ADVERT = "Quick draw tonight at nine!";

struct TelnetCaller {
    TelnetCaller()
        : t(4, testing_support::plain_messages()),
          acceptor(loop, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)),
          client(loop), pool(loop, 1, 4) {
        t.start_lumbola();
        t.add_user({"Alice"});
        t.board().transaction([&] {
            auto a = t.board().accounts().find("Alice");
            board::accounts::set_password_hash(
                *a, board::accounts::hash_password("secret",
                                                   board::accounts::PasswordPolicy::fastest()));
            t.board().accounts().update(*a);
        });
        // As the server runs: calls and texts of one loop turn share a commit.
        t.board().set_group_commit(true);
        client.connect(acceptor.local_endpoint());
        line = std::make_shared<board::telnet::TelnetLine>(acceptor.accept(), loop, parts, 0,
                                                           "127.0.0.1", hall.enter("127.0.0.1"));
        line->start();
        type("\xff\xfd\x01\xff\xfd\x03");  // DO ECHO, DO SUPPRESS-GO-AHEAD: the board echoes
    }
    ~TelnetCaller() {
        line->close();
        t.board().commit_group();
        t.board().set_group_commit(false);
    }

    void type(const std::string& bytes) { boost::asio::write(client, boost::asio::buffer(bytes)); }
    // Runs turns of the loop until `ready` (at most two seconds).
    bool until(const std::function<bool()>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            loop.run_one_for(std::chrono::milliseconds(5));
            loop.poll();
            t.board().commit_group();
            const std::string out = t.take(0);
            screen.feed(out);
            seen += out;
            if (ready()) return true;
        }
        return false;
    }
    // The cursor is at the end of `text`, alone on its row.
    bool at(const std::string& text) const {
        std::string row = screen.row(screen.cursor_row());
        row.erase(row.find_last_not_of(' ') + 1);
        return row == text.substr(0, text.find_last_not_of(' ') + 1) &&
               screen.cursor_column() == static_cast<int>(text.size());
    }
    int rows_with(const std::string& text) const {
        int n = 0;
        for (int r = 0; r < 24; ++r)
            n += screen.row(r).find(text) != std::string::npos;
        return n;
    }

    testing_support::TestBoard t;
    boost::asio::io_context loop;
    tcp::acceptor acceptor;
    tcp::socket client;
    board::lines::PasswordPool pool;
    board::config::Settings settings;
    board::sessions::Guards guards{settings};
    board::lines::Hall hall{settings.connections_per_address};
    board::lines::RefusalLog refusals;
    board::lines::IoThreads io{loop, 0};  // the bytes on the test's one loop
    board::lines::FrontEndParts parts{loop, io,   t.board(), settings, guards,
                                      pool, hall, refusals,  {},       {}};
    std::shared_ptr<board::telnet::TelnetLine> line;
    VirtualScreen screen;
    std::string seen;  // everything the line was sent
};

struct Step {
    std::string keys;    // what the caller types
    std::string prompt;  // where the cursor is once the board has answered
};

struct AtPrompt {
    const char* name;
    std::vector<Step> reach;  // to the prompt
    std::string typed;        // typed after the prompt, without Enter
    std::string shown;        // the prompt's line after the advert
    Step rest;                // the rest of the line, and what the board then sends
};

void PrintTo(const AtPrompt& c, std::ostream* os) {
    *os << c.name;
}

class AdvertAtPrompt : public ::testing::TestWithParam<AtPrompt> {};

}  // namespace

TEST_P(AdvertAtPrompt, TakesALineOfItsOwnAndThePromptComesBack) {
    const AtPrompt& c = GetParam();
    TelnetCaller caller;
    ASSERT_TRUE(caller.until([&] { return caller.at("User-ID: "); }));
    for (const Step& s : c.reach) {
        caller.type(s.keys);
        ASSERT_TRUE(caller.until([&] { return caller.at(s.prompt); })) << s.keys;
    }
    caller.type(c.typed);
    ASSERT_TRUE(caller.until([&] { return caller.at(c.shown); }));

    caller.t.board().call(
        1, 0, [&] { caller.t.board().hold_output(0, std::string("\r\n") + ADVERT + "\r\n"); });
    ASSERT_TRUE(caller.until([&] { return caller.rows_with(ADVERT) > 0; }));
    EXPECT_TRUE(caller.at(c.shown)) << "[" << caller.screen.row(caller.screen.cursor_row()) << "]";
    EXPECT_NE(caller.screen.row(caller.screen.cursor_row() - 1).find(ADVERT), std::string::npos);
    EXPECT_EQ(caller.rows_with(ADVERT), 1);
    // The board still has what was typed before the advert.
    const std::size_t before = caller.seen.size();
    caller.type(c.rest.keys);
    EXPECT_TRUE(caller.until([&] {
        return caller.seen.find(c.rest.prompt, before) != std::string::npos;
    })) << caller.seen.substr(before);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, AdvertAtPrompt,
    ::testing::Values(
        AtPrompt{"UserId", {}, "Ali", "User-ID: Ali", {"ce\r", "Password: "}},
        // A password being typed comes back without its letters.
        AtPrompt{
            "Password", {{"Alice\r", "Password: "}}, "sec", "Password: ", {"ret\r", "Select: "}},
        // The main menu takes its keys at once: nothing is half typed there.
        AtPrompt{"MainMenu",
                 {{"Alice\r", "Password: "}, {"secret\r", "Select: "}},
                 "",
                 "Select: ",
                 {"1", "<36 "}}),
    [](const auto& p) { return std::string(p.param.name); });

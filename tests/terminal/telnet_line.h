// A telnet caller on a real telnet line over a loopback socket, on the test
// board's virtual clock. `seen` is what the board committed for the line (its
// CP437 text), `screen` shows it, and `wire` holds the bytes that reached the
// caller's socket (UTF-8 when the terminal wants it).
#pragma once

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
#include <string>

namespace testing_terminal {

using boost::asio::ip::tcp;

inline const char* const PASSWORD = "secret";
inline const testing_support::Caller MEMBER{"Alice"};
inline const testing_support::Caller SYSOP{"Sysop", 1000, 30, "USER,SYSOP"};

// The telnet bytes a terminal reporting its type, or its window, sends.
inline std::string terminal_type(const std::string& type) {
    return "\xff\xfb\x18\xff\xfa\x18" + std::string(1, '\0') + type + "\xff\xf0";
}
inline std::string window(int width, int height) {
    const auto byte = [](int v) { return std::string(1, static_cast<char>(v)); };
    return "\xff\xfb\x1f\xff\xfa\x1f" + byte(width >> 8) + byte(width & 0xff) + byte(height >> 8) +
           byte(height & 0xff) + "\xff\xf0";
}

struct TelnetLine {
    TelnetLine() : t(4, testing_support::plain_messages()), pool(loop, 1, 4) {
        settings.idle_minutes = 2;
        t.start_lumbola();
        for (const auto& who : {MEMBER, SYSOP}) {
            t.add_user(who);
            t.board().transaction([&] {
                auto a = t.board().accounts().find(who.user_id);
                board::accounts::set_password_hash(
                    *a, board::accounts::hash_password(PASSWORD,
                                                       board::accounts::PasswordPolicy::fastest()));
                t.board().accounts().update(*a);
            });
        }
        // As the server runs: calls and texts of one loop turn share a commit.
        t.board().set_group_commit(true);
    }
    ~TelnetLine() {
        hang_up();
        t.board().set_group_commit(false);
    }

    // A new call on line 0; `first` is sent before anything is typed.
    void call(const std::string& first = "") {
        hang_up();
        tcp::acceptor acceptor(loop, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
        client = std::make_unique<tcp::socket>(loop);
        client->connect(acceptor.local_endpoint());
        line = std::make_shared<board::telnet::TelnetLine>(acceptor.accept(), loop, parts, 0,
                                                           "127.0.0.1", hall.enter("127.0.0.1"));
        line->start();
        seen.clear();
        wire.clear();
        screen = testing_support::VirtualScreen();
        type("\xff\xfd\x01\xff\xfd\x03" + first);  // DO ECHO, DO SUPPRESS-GO-AHEAD
    }
    void hang_up() {
        if (!line) return;
        line->close();
        t.board().commit_group();
        t.take(0);
        line.reset();
    }
    void log_on(const testing_support::Caller& who) {
        ASSERT_TRUE(until([&] { return has("User-ID: "); }));
        type(who.user_id + "\r" + PASSWORD + "\r");
        ASSERT_TRUE(until([&] { return has("Select: "); })) << seen;
    }

    void type(const std::string& bytes) { boost::asio::write(*client, boost::asio::buffer(bytes)); }
    // Moves the board's clock and lets the line do what has fallen due.
    void wait_ms(int64_t ms) {
        t.clock().advance_ms(ms);
        line->tick();
        turn();
    }
    // Runs turns of the loop until `ready` (at most two seconds).
    bool until(const std::function<bool()>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            loop.run_one_for(std::chrono::milliseconds(5));
            turn();
            if (ready()) return true;
        }
        return false;
    }
    bool has(const std::string& text) const { return seen.find(text) != std::string::npos; }
    // The cursor is at the end of `text`, alone on its row.
    bool at(const std::string& text) const {
        std::string row = screen.row(screen.cursor_row());
        row.erase(row.find_last_not_of(' ') + 1);
        return row == text && screen.cursor_column() == static_cast<int>(text.size());
    }

    testing_support::TestBoard t;
    boost::asio::io_context loop;
    board::lines::PasswordPool pool;
    board::config::Settings settings;
    board::sessions::Guards guards{settings};
    board::lines::Hall hall{settings.connections_per_address};
    board::lines::RefusalLog refusals;
    board::lines::IoThreads io{loop, 0};  // the bytes on the test's one loop
    board::lines::FrontEndParts parts{loop, io,   t.board(), settings, guards,
                                      pool, hall, refusals,  {},       {}};
    std::unique_ptr<tcp::socket> client;
    std::shared_ptr<board::telnet::TelnetLine> line;
    testing_support::VirtualScreen screen;
    std::string seen;
    std::string wire;

  private:
    void turn() {
        loop.poll();
        t.board().commit_group();
        const std::string out = t.take(0);
        if (line) line->deliver(out);
        loop.poll();
        screen.feed(out);
        seen += out;
        while (client && client->available() > 0) {
            char buffer[4096];
            const std::size_t n = client->read_some(boost::asio::buffer(buffer));
            wire.append(buffer, n);
        }
    }
};

}  // namespace testing_terminal

// The daily cleanup of a board started after its hour: a brand-new board
// counts its first start as that day's run, while a board that ran on an
// earlier day catches up at once.
#include "server/server.h"

#include "events/clock.h"
#include "host/board.h"
#include "server/daily_cleanup.h"
#include "telnet/front_end.h"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::time_t kDay = 1767225600;  // 2026-01-01 00:00 UTC
constexpr int64_t kHourMs = 3600'000;

class FirstStart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        std::string dir = "/tmp/quendril-first-start-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        if (thread_.joinable()) {
            boost::asio::post(server_->loop(), [this] { server_->stop(); });
            thread_.join();
        }
        server_.reset();
        board_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        if (saved_tz_)
            setenv("TZ", saved_tz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Serves the board (cleanup at 05:00) from 14:00 of the first day; a
    // stored day says when it last ran a cleanup.
    void serve(std::optional<int64_t> stored_day) {
        board::BoardConfig bc;
        bc.data_dir = dir_;
        bc.lines = 2;
        bc.clock = &clock_;
        board_ = std::make_unique<board::Board>(bc);
        const board::Status opened = board_->open();
        ASSERT_TRUE(opened) << opened.error();
        if (stored_day)
            board_->transaction(
                [&] { ASSERT_TRUE(board_->board_state().write("cleanup_day", *stored_day)); });
        settings_.port = 0;
        settings_.ssh_enabled = false;  // telnet alone: the SSH port is the machine's
        settings_.web_enabled = false;  // nor the web's
        settings_.cleanup_hour = 5;
        server_ = std::make_unique<board::server::Server>(*board_, settings_, dir_);
        server_->add(std::make_unique<board::telnet::FrontEnd>(server_->front_end_parts()));
        thread_ = std::thread([this] {
            if (board::Status served = server_->run(); !served) ADD_FAILURE() << served.error();
        });
    }
    template <class F> auto on_loop(F fn) -> decltype(fn()) {
        auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
        auto result = task->get_future();
        boost::asio::post(server_->loop(), [task] { (*task)(); });
        if (result.wait_for(10s) != std::future_status::ready) throw std::runtime_error("stuck");
        return result.get();
    }
    // Waits for the server's look at the day as it starts.
    void look_at_start() {
        for (int i = 0; i < 500 && on_loop([this] { return server_->wakes(); }) == 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
    // Moves the clock on and waits until the server has looked at the day.
    void advance_and_look(int64_t ms) {
        const uint64_t before = on_loop([this, ms] {
            clock_.advance_ms(ms);
            return server_->wakes();
        });
        for (int i = 0; i < 500 && on_loop([this] { return server_->wakes(); }) <= before; ++i)
            std::this_thread::sleep_for(10ms);
    }
    int cleanups() {
        return on_loop([this] {
            const auto entries = board_->audit().tail(0);
            if (!entries) return -1;
            int n = 0;
            for (const auto& e : *entries)
                n += e.summary == "Daily cleanup";
            return n;
        });
    }
    int64_t stored_day() {
        return on_loop([this] {
            std::optional<int64_t> day;
            board_->transaction([&] { day = *board_->board_state().read("cleanup_day"); });
            return day.value_or(-1);
        });
    }

    std::optional<std::string> saved_tz_;
    std::filesystem::path dir_;
    board::events::VirtualClock clock_{kDay + 14 * 3600};
    std::unique_ptr<board::Board> board_;
    board::config::Settings settings_;
    std::unique_ptr<board::server::Server> server_;
    std::thread thread_;
};

TEST_F(FirstStart, ABrandNewBoardWaitsForTheNextDaysHour) {
    ASSERT_NO_FATAL_FAILURE(serve(std::nullopt));
    look_at_start();
    EXPECT_EQ(cleanups(), 0);
    EXPECT_EQ(stored_day(), board::server::local_day(kDay));
    advance_and_look(14 * kHourMs);  // the next day, 04:00
    EXPECT_EQ(cleanups(), 0);
    advance_and_look(kHourMs);  // 05:00
    EXPECT_EQ(cleanups(), 1);
}

TEST_F(FirstStart, ABoardThatRanBeforeCatchesUpAtOnce) {
    ASSERT_NO_FATAL_FAILURE(serve(board::server::local_day(kDay) - 3));
    look_at_start();
    EXPECT_EQ(cleanups(), 1);
    EXPECT_EQ(stored_day(), board::server::local_day(kDay));
    advance_and_look(14 * kHourMs);  // the next day, 04:00
    EXPECT_EQ(cleanups(), 1);
}

}  // namespace

// The real server with a module whose input routine throws after it stored a
// record and sent a line: the server stops with status 70 and the reason, the
// caller never sees the line, and the record file is as before the call.
#include "served_board.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace testing_support;

#if defined(__SANITIZE_ADDRESS__)
constexpr auto LINE_TIMEOUT = 30s;
#else
constexpr auto LINE_TIMEOUT = 10s;
#endif

class ThrownServer : public ServedBoardTest {
  protected:
    ThrownServer() : ServedBoardTest({{"Alice", "secret", {"--keys", "USER"}}}) {}
    void prepare() override {
        std::ofstream(data_dir() / "THROWER.MDF") << "Module: Thrower\nLibrary: THROWER\n"
                                                     "Init: _INIT__THROWER\n";
    }
};

TEST_F(ThrownServer, StopsWithTheReasonAndLeavesNoTrace) {
    TelnetClient line(LINE_TIMEOUT);
    ASSERT_NO_FATAL_FAILURE(log_on(line, "Alice"));
    // The menu's key for the module, the digit before its name.
    const std::string menu = line.transcript();
    const std::size_t named = menu.find("  Thrower\r\n");
    ASSERT_NE(named, std::string::npos) << line.excerpt();
    const std::size_t key = menu.find_last_of("123456789", named);
    ASSERT_NE(key, std::string::npos) << line.excerpt();
    line.send(menu.substr(key, 1));  // entering runs its input routine with this key
    line.closed_by_board();
    EXPECT_EQ(board_.server().wait(), 70);
    EXPECT_EQ(line.transcript().find("THROWER-SENT-THIS"), std::string::npos);
    EXPECT_NE(board_.server_log().find("quendril-board: a call of module Thrower (input) failed, "
                                       "stopping: thrown on purpose"),
              std::string::npos)
        << board_.server_log();

    // The module's file was made at its start; the call's record is gone.
    const auto dumped = board_.command({"records", "dump", "THROWER.DAT"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, "") << "a record of the call was kept";
}

}  // namespace

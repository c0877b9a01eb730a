// The real server with a module whose input routine throws after it stored a
// record and sent a line: the server stops with status 70 and the reason, the
// caller never sees the line, and the record file is as before the call.
#include "board_server.h"
#include "telnet_client.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace testing_support;

#if defined(__SANITIZE_ADDRESS__)
constexpr auto LINE_TIMEOUT = 30s;
#else
constexpr auto LINE_TIMEOUT = 10s;
#endif

TEST(ThrownServer, StopsWithTheReasonAndLeavesNoTrace) {
    TempDir folder("quendril-thrower");
    const fs::path data = folder.path() / "data";
    ASSERT_EQ(run_board(data, {"init"}).status, 0);
    auto added =
        run_board(data, {"user", "add", "Alice", "--password-stdin", "--keys", "USER"}, "secret\n");
    ASSERT_EQ(added.status, 0) << added.err;
    std::ofstream(data / "THROWER.MDF") << "Module: Thrower\nLibrary: THROWER\n"
                                           "Init: _INIT__THROWER\n";
    BoardServer server(data, free_port());
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    TelnetClient line(LINE_TIMEOUT);
    ASSERT_TRUE(line.connect(server.port()));
    ASSERT_TRUE(line.expect("User-ID: ")) << line.excerpt();
    line.send_line("Alice");
    ASSERT_TRUE(line.expect("Password: ")) << line.excerpt();
    line.send_line("secret");
    ASSERT_TRUE(line.expect("Select: ")) << line.excerpt();
    // The menu's key for the module, the digit before its name.
    const std::string menu = line.transcript();
    const std::size_t named = menu.find("  Thrower\r\n");
    ASSERT_NE(named, std::string::npos) << line.excerpt();
    const std::size_t key = menu.find_last_of("123456789", named);
    ASSERT_NE(key, std::string::npos) << line.excerpt();
    line.send(menu.substr(key, 1));  // entering runs its input routine with this key
    line.closed_by_board();
    EXPECT_EQ(server.wait(), 70);
    EXPECT_EQ(line.transcript().find("THROWER-SENT-THIS"), std::string::npos);
    EXPECT_NE(server.log().find("quendril-board: a call of module Thrower (input) failed, "
                                "stopping: thrown on purpose"),
              std::string::npos)
        << server.log();

    // The module's file was made at its start; the call's record is gone.
    const auto dumped = run_board(data, {"records", "dump", "THROWER.DAT"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, "") << "a record of the call was kept";
}

}  // namespace

// Audit stamps are the wall clock's even while the board's calendar runs
// scaled; the board's own time stands beside them then.
#include "board_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iomanip>
#include <sstream>

namespace {

using namespace testing_support;

std::time_t parse_stamp(const std::string& line) {
    std::tm tm{};
    std::istringstream in(line.substr(0, 19));
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    tm.tm_isdst = -1;
    return in ? std::mktime(&tm) : 0;
}

TEST(AuditStamps, AreTheWallClocksUnderATimeScale) {
    TempDir folder{"quendril-stamps"};
    const fs::path data = folder / "data";
    BoardServer server(data, any_port, {"--time-scale", "20000"});
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    const std::time_t before = std::time(nullptr);
    // The board's calendar is hours ahead by now, whatever the machine's load.
    ASSERT_EQ(run_board(data, {"reload"}).status, 0);
    ASSERT_EQ(server.stop(), 0) << server.log();
    const auto audit = run_board(data, {"audit", "--grep", "Reload"});
    ASSERT_EQ(audit.status, 0) << audit.err;
    const std::string line = audit.out.substr(0, audit.out.find('\n'));
    const std::time_t stamped = parse_stamp(line);
    EXPECT_GE(stamped, before - 1) << line;
    EXPECT_LE(stamped, std::time(nullptr) + 1) << line;
    EXPECT_NE(line.find("Reload  nothing changed (board time "), std::string::npos) << line;
}

TEST(AuditStamps, CarryNoBoardTimeAtTheNormalPace) {
    TempDir folder{"quendril-stamps"};
    const fs::path data = folder / "data";
    ASSERT_EQ(run_board(data, {"init"}).status, 0);
    ASSERT_EQ(run_board(data, {"user", "add", "Bob", "--password-stdin"}, "secret-1\n").status, 0);
    const auto audit = run_board(data, {"audit", "--tail", "1"});
    EXPECT_EQ(audit.out.find("board time"), std::string::npos) << audit.out;
}

}  // namespace

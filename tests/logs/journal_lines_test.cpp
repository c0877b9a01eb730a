// The real server's standard error, read line by line as the journal does:
// every line is one whole event of the board's, even when what it names (here
// a data directory whose name holds a line break) has control characters.
#include "board_process.h"
#include "temp_dir.h"
#include "text_lines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace testing_support;

// Every line is the board's, and the text ends with a line break.
void expect_one_event_a_line(const std::string& log) {
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n') << log;
    for (const std::string& line : lines_of(log))
        EXPECT_EQ(line.rfind("quendril-board: ", 0), 0u) << "not a line of its own: " << line;
}

bool contains_line(const std::string& log, const std::string& part) {
    for (const std::string& line : lines_of(log))
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class JournalLines : public ::testing::Test {
  protected:
    BoardProcess board{"quendril-logs", {}, "board\nwith a break"};
    const fs::path& data = board.data_dir();
};

TEST_F(JournalLines, ServingAndStoppingAreALineEach) {
    std::string error;
    ASSERT_TRUE(board.start({}, error)) << error;
    ASSERT_TRUE(board.stop(error)) << error;
    const std::string log = board.server_log();
    expect_one_event_a_line(log);
    EXPECT_TRUE(contains_line(log, "board\\nwith a break on 127.0.0.1:")) << log;
    EXPECT_TRUE(contains_line(log, "shutting down")) << log;
}

TEST_F(JournalLines, AFailedStartIsOneLine) {
    // A message file the board cannot compile, in a directory made as the
    // board makes it.
    ASSERT_TRUE(fs::create_directory(data));
    fs::permissions(data, fs::perms::owner_all);
    std::string msg = TempDir::read(fs::path(QUENDRIL_INSTALL_FILES) / "quendril.msg");
    TempDir::write(data / "quendril.msg", msg + "9999 X {out of range} S no such number\n");
    fs::permissions(data / "quendril.msg", fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    ASSERT_FALSE(board.start({}, error)) << board.server_log();
    const std::string log = board.server_log();
    expect_one_event_a_line(log);
    EXPECT_TRUE(contains_line(log, "board\\nwith a break/quendril.msg:")) << log;
}

}  // namespace

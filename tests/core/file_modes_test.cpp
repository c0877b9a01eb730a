// The board program's files are its owner's alone, whatever umask it was
// started with, and a file of the data directory that others may read is
// named at start.
#include "board_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace testing_support;

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 0777));
    return text;
}

// Each file under `dir` that others than its owner may read or write, with its mode.
std::vector<std::string> files_open_to_others(const fs::path& dir) {
    std::vector<std::string> open;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        if (lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            open.push_back(e.path().filename().string() + " " + mode_text(st.st_mode));
    }
    return open;
}

void add_alice(const fs::path& data) {
    const auto made = run_board(data, {"init"});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto added = run_board(data, {"user", "add", "Alice", "--password-stdin"}, "secret\n");
    ASSERT_EQ(added.status, 0) << added.err;
}

// One start and stop of the server; what it logged.
std::string serve_once(const fs::path& data) {
    BoardServer server(data, any_port);
    std::string error;
    EXPECT_TRUE(server.start(error)) << error;
    EXPECT_EQ(server.stop(), 0) << server.log();
    return server.log();
}

TEST(FileModes, EveryFileTheBoardMakesIsForItsOwnerOnly) {
    TempDir folder("quendril-modes");
    const fs::path data = folder.path() / "data";
    // The usual umask of a sysop's shell, inherited by the program.
    const mode_t before = umask(022);
    add_alice(data);
    serve_once(data);
    umask(before);
    ASSERT_TRUE(fs::exists(data / "board.db"));
    ASSERT_TRUE(fs::exists(data / "AUDIT.LOG"));
    ASSERT_TRUE(fs::exists(data / "quendril.mcv"));
    EXPECT_EQ(files_open_to_others(data), std::vector<std::string>{});
}

TEST(FileModes, AFileOthersMayReadIsNamedAtEveryStart) {
    TempDir folder("quendril-modes");
    const fs::path data = folder.path() / "data";
    add_alice(data);
    fs::permissions(data / "board.db", fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
    const std::string named =
        "quendril-board: " + (data / "board.db").string() + " can be read by others (mode 644)";
    const auto shown = run_board(data, {"user", "show", "Alice"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const std::string log = serve_once(data);
    for (const std::string& said : {shown.err, log}) {
        EXPECT_NE(said.find(named), std::string::npos) << said;
        // The only one: nothing else is open to others.
        EXPECT_EQ(said.find("can be read by others"), said.rfind("can be read by others")) << said;
    }
}

}  // namespace

// Which daily backups the pruning removes, and their names.
#include "board_server.h"
#include "server/daily_backup.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Four directories count as backups. The directory `notes` and the plain file with a backup's name
// must neither be listed nor use up a place in the number kept.
TEST(DailyBackup, PruningRemovesTheOldestBeyondKeepAndNothingElse) {
    TempDir folder("quendril-daily");
    // Created out of date order, while the expected lists run from oldest to newest.
    for (const char* name : {"board-20261222-050000", "board-20261220-050000",
                             "board-20261223-050000", "board-20261221-050000", "notes"})
        fs::create_directory(folder / name);
    TempDir::write(folder / "board-20261219-050000", "a file, not a backup");
    struct Case {
        int keep;
        std::vector<std::string> removed;
    };
    // Keeping 5 or 4 of the four backups removes none, keeping 2 removes those of the 20th and
    // 21st, and keeping 1 leaves only the 23rd.
    for (const Case& c :
         {Case{5, {}}, Case{4, {}}, Case{2, {"board-20261220-050000", "board-20261221-050000"}},
          Case{1, {"board-20261220-050000", "board-20261221-050000", "board-20261222-050000"}}}) {
        std::vector<std::string> names;
        for (const auto& p : board::server::backups_beyond(folder.path(), c.keep))
            names.push_back(p.filename().string());
        EXPECT_EQ(names, c.removed) << "keep " << c.keep;
    }
}

// The board's clock runs 20000 times as fast: a daily cleanup comes every
// 4.3 seconds, each followed by a backup into `folder` (board.toml's words;
// "backups" in the board.toml init writes).
class DailyBackupRun : public ::testing::Test {
  protected:
    // `folder`: the [backup] line as it is written, or nullopt for init's own.
    void serve_with(std::optional<std::string> folder, int keep) {
        ASSERT_EQ(testing_support::run_board(data_, {"init"}).status, 0);  // the default board.toml
        std::string toml = TempDir::read(data_ / "board.toml");
        const std::string written = "\nfolder = \"backups\"\n";
        const auto at = toml.find(written);
        ASSERT_NE(at, std::string::npos);
        if (folder) toml.replace(at, written.size(), "\n" + *folder + "\n");
        toml.replace(toml.find("keep = 7"), 8, "keep = " + std::to_string(keep));
        TempDir::write(data_ / "board.toml", toml);
        std::string error;
        ASSERT_TRUE(server_.start(error)) << error;
    }
    // Waits until the audit trail holds `times` daily cleanups.
    bool cleaned(std::size_t times) {
        for (int i = 0; i < 600; ++i) {
            const auto r = testing_support::run_board(data_, {"audit", "--grep", "Daily cleanup"});
            if (static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until `text` shows `times` times in the server's log.
    bool logged(const std::string& text, std::size_t times) {
        for (int i = 0; i < 600; ++i) {
            std::size_t n = 0;
            const std::string log = server_.log();
            for (auto p = log.find(text); p != std::string::npos; p = log.find(text, p + 1))
                ++n;
            if (n >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    TempDir folder_{"quendril-daily"};
    fs::path data_ = folder_ / "data";
    testing_support::BoardServer server_{
        data_, testing_support::any_port, {"--time-scale", "20000"}};
};

TEST_F(DailyBackupRun, FollowsEachDailyCleanupAndKeepsTheNewest) {
    serve_with(std::nullopt, 2);  // into backups/ of the data directory, as init writes it
    ASSERT_TRUE(logged("daily backup in", 3)) << server_.log();
    EXPECT_EQ(server_.stop(), 0);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(data_ / "backups"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& k : kept) {
        EXPECT_TRUE(fs::exists(k / "board.db")) << k;
        EXPECT_TRUE(fs::exists(k / "board.toml")) << k;
    }
    EXPECT_EQ(server_.log().find("daily backup:"), std::string::npos) << server_.log();
}

TEST_F(DailyBackupRun, AFailureIsLoggedAndTheBoardGoesOn) {
    TempDir::write(folder_ / "a-file", "not a folder");
    serve_with("folder = \"" + (folder_ / "a-file" / "backups").string() + "\"", 2);
    ASSERT_TRUE(logged("daily backup: ", 2)) << server_.log();
    EXPECT_TRUE(server_.running());
    EXPECT_EQ(server_.stop(), 0) << server_.log();
}

// An empty folder turns them off; a board.toml that names none (an older
// board's, say) backs up into backups/ all the same.
TEST_F(DailyBackupRun, AnEmptyFolderTakesNoneAndNoFolderTheDefault) {
    struct Case {
        const char* line;
        bool backs_up;
    };
    for (const Case& c : {Case{"folder = \"\"", false}, Case{"", true}}) {
        SCOPED_TRACE(c.line);
        fs::remove_all(data_);
        serve_with(c.line, 2);
        ASSERT_TRUE(cleaned(2)) << server_.log();
        if (c.backs_up) {
            ASSERT_TRUE(logged("daily backup in", 1)) << server_.log();
        }
        EXPECT_EQ(server_.stop(), 0);
        EXPECT_EQ(fs::exists(data_ / "backups"), c.backs_up);
        EXPECT_EQ(server_.log().find("daily backup") != std::string::npos, c.backs_up)
            << server_.log();
    }
}

}  // namespace

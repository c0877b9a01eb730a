// Which daily backups the pruning removes, and their names.
#include "board_server.h"
#include "server/daily_backup.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

TEST(DailyBackup, PruningRemovesTheOldestBeyondKeepAndNothingElse) {
    TempDir folder("quendril-daily");
    for (const char* name : {"board-20261222-050000", "board-20261220-050000",
                             "board-20261223-050000", "board-20261221-050000", "notes"})
        fs::create_directory(folder / name);
    TempDir::write(folder / "board-20261219-050000", "a file, not a backup");
    struct Case {
        int keep;
        std::vector<std::string> removed;
    };
    for (const Case& c :
         {Case{5, {}}, Case{4, {}}, Case{2, {"board-20261220-050000", "board-20261221-050000"}},
          Case{1, {"board-20261220-050000", "board-20261221-050000", "board-20261222-050000"}}}) {
        std::vector<std::string> names;
        for (const auto& p : board::server::backups_beyond(folder.path(), c.keep))
            names.push_back(p.filename().string());
        EXPECT_EQ(names, c.removed) << "keep " << c.keep;
    }
}

// A week in seconds: the board's clock runs 20000 times as fast, so a daily
// cleanup comes every 4.3 seconds, each followed by a backup.
TEST(DailyBackup, FollowsEachDailyCleanupAndKeepsTheNewest) {
    TempDir folder("quendril-daily");
    const fs::path data = folder / "data";
    ASSERT_EQ(testing_support::run_board(data, {"who"}).status, 0);  // the default board.toml
    std::string toml = TempDir::read(data / "board.toml");
    const auto at = toml.find("folder = \"\"");
    ASSERT_NE(at, std::string::npos);
    toml.replace(at, 11, "folder = \"backups\"");
    toml.replace(toml.find("keep = 7"), 8, "keep = 2");
    TempDir::write(data / "board.toml", toml);
    testing_support::BoardServer server(data, testing_support::free_port(),
                                        {"--time-scale", "20000"});
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    auto taken = [&] {
        std::size_t n = 0;
        const std::string log = server.log();
        for (auto p = log.find("daily backup in"); p != std::string::npos;
             p = log.find("daily backup in", p + 1))
            ++n;
        return n;
    };
    for (int i = 0; i < 600 && taken() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(taken(), 3u) << server.log();
    EXPECT_EQ(server.stop(), 0);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(data / "backups"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& k : kept) {
        EXPECT_TRUE(fs::exists(k / "board.db")) << k;
        EXPECT_TRUE(fs::exists(k / "board.toml")) << k;
    }
    EXPECT_EQ(server.log().find("daily backup:"), std::string::npos) << server.log();
}

}  // namespace

// The board's folders form layers: a folder includes its own headers and
// those of lower layers only. The front ends and the server are peers (none
// includes another), and nothing below the program reaches up to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lower numbers are lower layers; folders of one layer may not include each other.
// clang-format off
const std::map<std::string, int> LAYERS = {
    {"core", 0}, {"channels", 0}, {"events", 0},
    {"records", 1}, {"messages", 1}, {"forms", 1},  // storage, texts, full-screen forms
    {"accounts", 2}, {"audit", 2},                   // on the records
    {"config", 3},                                   // board.toml
    {"host", 4},                                     // the board's core
    {"sessions", 5}, {"control", 5},                 // the caller's dialogues, the sysop's commands
    {"lines", 6},                                    // the line core
    // The front ends and the server that runs them side by side: peers.
    {"telnet", 7}, {"ssh", 7}, {"web", 7}, {"server", 7},
    {"cli", 8},                                      // the program puts them together
    {"manual", 9},                                   // its pages, from the program's tables
};
// clang-format on

struct Arrow {
    std::string file;
    std::string to;
};

// Every include of another board folder, by the folder that holds the file.
std::map<std::string, std::vector<Arrow>> includes_by_folder(const fs::path& board) {
    const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
    std::map<std::string, std::vector<Arrow>> out;
    for (const auto& entry : fs::recursive_directory_iterator(board)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string folder = fs::relative(entry.path(), board).begin()->string();
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, include) && m[1] != folder)
                out[folder].push_back({fs::relative(entry.path(), board).string(), m[1]});
    }
    return out;
}

TEST(IncludeLayers, EveryFolderHasALayer) {
    const fs::path board = fs::path(QUENDRIL_SOURCE_DIR) / "board";
    for (const auto& entry : fs::directory_iterator(board)) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(LAYERS.count(entry.path().filename().string()))
            << entry.path().filename() << " has no layer in this test";
    }
}

TEST(IncludeLayers, NoFolderIncludesItsOwnLayerOrAHigherOne) {
    const auto arrows = includes_by_folder(fs::path(QUENDRIL_SOURCE_DIR) / "board");
    ASSERT_FALSE(arrows.empty());  // the scan found the board's includes
    for (const auto& [folder, list] : arrows) {
        const auto from = LAYERS.find(folder);
        if (from == LAYERS.end()) continue;  // reported above
        for (const Arrow& a : list) {
            const auto to = LAYERS.find(a.to);
            if (to == LAYERS.end()) continue;  // not a board folder (a module header)
            EXPECT_LT(to->second, from->second) << a.file << " includes " << a.to << "/";
        }
    }
}

}  // namespace

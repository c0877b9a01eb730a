// The files of a data directory that no board uses right now, read through
// the board's record service linked into the test: the first access to each
// record file goes the way `records dump` goes, so a start after a crash
// (hot journals rolled back) is what is read.
#pragma once

#include "records/store.h"
#include "store/settings.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace crash {

struct BoardFiles {
    std::vector<std::string> problems;       // integrity and layout problems, one text each
    std::map<std::string, int64_t> credits;  // user-id: credits
    std::map<std::string, int> entries;      // user-id: raffle entries held
    int total_entries = 0;
    SettingsRecord settings{};
    // Every record of every record file as hex, and the audit trail of
    // board.db: for comparisons of the files before and after a call.
    std::string dump;
};

BoardFiles read_board_files(const std::filesystem::path& data, bool with_dump = false);
// The dump above, of the open store `store`.
std::string dump_open_files(board::records::Store& store);

// Rewrites the settings record of QUENDDAT.DAT through `change`.
void change_settings(const std::filesystem::path& data,
                     const std::function<void(SettingsRecord&)>& change);

}  // namespace crash

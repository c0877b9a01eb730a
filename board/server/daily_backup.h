// The daily backup of board.toml's [backup] (on unless its folder is empty),
// taken right after the daily cleanup into FOLDER/board-YYYYmmdd-HHMMSS.
#pragma once

#include "config/board_config.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace board {
class Board;
}

namespace board::server {

// The backup's folder for the moment `now` (local time), e.g.
// "board-20261224-050000".
std::string daily_backup_name(std::time_t now);

// The backups (board-* folders) of `folder` beyond the newest `keep`, oldest
// first: the ones to remove.
std::vector<std::filesystem::path> backups_beyond(const std::filesystem::path& folder, int keep);

// Takes the backup when a folder is set and prunes the oldest. Failures are
// logged to standard error; the board goes on.
void daily_backup(Board& board, const config::Settings& settings,
                  const std::filesystem::path& data_dir);

}  // namespace board::server

// A board with Lumbola loaded, in this process, on a real disk folder: the
// benchmarks time what the server would do, fsyncs included.
#pragma once

#include "events/clock.h"
#include "host/board.h"
#include "store/settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace bench {

// A fresh folder under $LUMBOLA_BENCH_TMP (default /tmp), removed with the
// object. Memory-backed folders are refused: a flush there costs nothing.
class DiskFolder {
  public:
    explicit DiskFolder(const std::string& prefix);
    ~DiskFolder();
    DiskFolder(const DiskFolder&) = delete;
    DiskFolder& operator=(const DiskFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class BenchBoard {
  public:
    explicit BenchBoard(int lines = 4);
    ~BenchBoard();
    BenchBoard(const BenchBoard&) = delete;
    BenchBoard& operator=(const BenchBoard&) = delete;

    board::Board& board() { return *board_; }
    const std::filesystem::path& dir() const { return folder_.path(); }

    void add_user(const std::string& user_id, int64_t credits);
    void logon(int line, const std::string& user_id);
    // Into Lumbola: the first line shows the status, as on the main menu.
    void enter(int line);
    int16_t type(int line, const std::string& text);
    // Everything the line received since the last call, and forget it.
    std::string take(int line);
    // Rewrites the stored settings record through fn and loads it into the
    // module's live copy, as the module's own reload would.
    void change_settings(const std::function<void(SettingsRecord&)>& fn);

  private:
    DiskFolder folder_;
    board::events::VirtualClock clock_;
    std::unique_ptr<board::Board> board_;
    std::map<int, std::string> output_;
};

}  // namespace bench

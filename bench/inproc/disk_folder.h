// Where the benchmarks keep their files: a real disk, so that they time what
// the server would do, fsyncs included.
#pragma once

#include "temp_dir.h"
#include "test_board.h"

#include <string_view>

namespace bench {

// A fresh folder under $LUMBOLA_BENCH_TMP (default /tmp), removed with the
// object. Memory-backed folders are refused: a flush there costs nothing.
class DiskFolder : public testing_support::TempDir {
  public:
    explicit DiskFolder(std::string_view prefix);
};

// A test board whose data directory is made on that disk; Lumbola is started
// by the caller.
testing_support::TestBoardOptions disk_board(int lines);

}  // namespace bench

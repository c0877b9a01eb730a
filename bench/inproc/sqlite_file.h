// Bare SQLite work the benchmarks measure the board against, done with the
// SQLite API alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

int64_t file_size(const std::filesystem::path& path);
// Rows of table rec in the SQLite file.
int64_t count_rows(const std::filesystem::path& path);

// A read-only connection of its own on one SQLite file.
class ReadConnection {
  public:
    explicit ReadConnection(const std::filesystem::path& path);
    ~ReadConnection();
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;
    // Runs a query of one blob column and reads every blob: rows and bytes.
    std::pair<int64_t, int64_t> scan(const std::string& sql);

  private:
    sqlite3* db_ = nullptr;
};

// What the raffle's draw asks of the player file, done on bare SQLite over a
// file in the board's layout: a pass over every record reading its blob (the
// count), a second pass up to the middle record (the walk to a winner), then
// one durable transaction leaving only the first record (the reset).
// Returns the records the count saw and a sum over the bytes read.
std::pair<int64_t, int64_t> parts_steps(const std::filesystem::path& path);

// A file holding n blobs (the bytes of id(i)) in a table rec(id, data) and
// nothing else, written in one transaction.
void write_bare_file(const std::filesystem::path& path, int64_t n,
                     const std::function<std::string(int64_t)>& id);

// The three small tables a purchase writes, stored either as the board has
// them (board.db with QUENDPLY.DAT and QUENDDAT.DAT attached, journal
// TRUNCATE, synchronous FULL on each) or as three tables of one database file
// in WAL mode with synchronous FULL, where a commit is one WAL flush.
enum class Layout { three_files, one_wal_file };

class ThreeFiles {
  public:
    ThreeFiles(const std::filesystem::path& dir, Layout layout);
    ~ThreeFiles();
    ThreeFiles(const ThreeFiles&) = delete;
    ThreeFiles& operator=(const ThreeFiles&) = delete;
    // One transaction writing a few bytes to each of the three tables.
    void commit_one();

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* steps_[5] = {};  // BEGIN, three writes, COMMIT
    int64_t next_ = 0;
};

}  // namespace bench

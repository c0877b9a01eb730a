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
// Rows of `table` in the SQLite file.
int64_t count_rows(const std::filesystem::path& path, const std::string& table = "rec");
// The bytes of the pages the SQLite file uses (its free pages not counted),
// the pages still in its WAL included.
int64_t used_bytes(const std::filesystem::path& path);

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

// A file holding n blobs (the bytes of id(i)) in a table rec(id, data) and
// nothing else, written in one transaction.
void write_bare_file(const std::filesystem::path& path, int64_t n,
                     const std::function<std::string(int64_t)>& id);

// The writes of a purchase to three small tables: in board.db with
// QUENDPLY.DAT and QUENDDAT.DAT attached as the board had them (journal
// TRUNCATE, synchronous FULL on each), or, with `one_wal_database`, as three
// tables of board.db alone in WAL mode with synchronous FULL, as the board
// keeps them now.
class ThreeFiles {
  public:
    ThreeFiles(const std::filesystem::path& dir, bool one_wal_database);
    ~ThreeFiles();
    ThreeFiles(const ThreeFiles&) = delete;
    ThreeFiles& operator=(const ThreeFiles&) = delete;
    // One transaction writing a few bytes to each of the three files.
    void commit_one();

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* steps_[5] = {};  // BEGIN, three writes, COMMIT
    int64_t next_ = 0;
};

}  // namespace bench

// The module's own steps of a daily cleanup with a draw, done with the SQLite
// API alone on a table laid out as the board keeps the player file (one WAL
// database, synchronous FULL): the floor that shows how far the host's
// overhead is from zero.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

struct sqlite3;

namespace bench {

class BarePlayerTable {
  public:
    explicit BarePlayerTable(const std::filesystem::path& dir);
    ~BarePlayerTable();
    BarePlayerTable(const BarePlayerTable&) = delete;
    BarePlayerTable& operator=(const BarePlayerTable&) = delete;

    // The Counter record, then n entries (the bytes of id(i)), in one commit.
    void fill(int64_t n, const std::function<std::string(int64_t)>& id);
    // In one transaction: a pass over every record (the count), a walk from
    // the start to entry `winner`, the DELETE of every record and the Counter
    // record inserted again. Returns the bytes of the winner's record.
    std::string draw(int64_t winner);

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace bench

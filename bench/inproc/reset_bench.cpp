// The raffle reset two ways, on bare SQLite with the player file's table as
// the board keeps it (one WAL database, synchronous FULL): the DELETE of every
// record the board does, and a table swap (a fresh table with the template's
// record, the old one dropped, the fresh one renamed). Each runs in one
// transaction with a write of the settings, as the draw commits them. Between
// two timed resets the table is filled again (not timed). Prints the median
// and range of each, and the swap's time as a ratio of the DELETE's.
//
//   reset_bench [entries=1000000] [runs=5]
#include "disk_folder.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* table = "\"rec:QUENDPLY.DAT\"";

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
}

std::string create_table(const std::string& name, const std::string& index) {
    return "CREATE TABLE " + name +
           "(id INTEGER PRIMARY KEY AUTOINCREMENT, k BLOB, data BLOB NOT NULL);"
           "CREATE INDEX " +
           index + " ON " + name + "(k);";
}

// Entries as purchases store them: key and bytes of one of 1,000 user-ids.
void fill(sqlite3* db, long entries) {
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    const std::string sql = std::string("INSERT INTO ") + table + "(k, data) VALUES(?1, ?2)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    char id[16], key[16];
    for (long i = 0; i < entries; ++i) {
        const int n = std::snprintf(id, sizeof id, "Player%04ld", i % 1000);
        std::snprintf(key, sizeof key, "PLAYER%04ld", i % 1000);
        sqlite3_bind_blob(insert, 1, key, n, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, id, n, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
}

const std::string counter = "(CAST('COUNTER' AS BLOB), CAST('Counter' AS BLOB))";

void reset_by_delete(sqlite3* db, int) {
    exec(db, "BEGIN; UPDATE settings SET v = v + 1;"
             "DELETE FROM " +
                 std::string(table) + "; INSERT INTO " + table + "(k, data) VALUES" + counter +
                 "; COMMIT");
}

// The fresh table's index takes turns between two names, as the old one's
// name is free only once it is dropped.
void reset_by_swap(sqlite3* db, int round) {
    const std::string fresh = "\"rec:QUENDPLY.DAT:fresh\"";
    const std::string index = "\"rec:QUENDPLY.DAT:k" + std::to_string(round / 2 % 2) + "\"";
    exec(db, "BEGIN; UPDATE settings SET v = v + 1;" + create_table(fresh, index) +
                 // The ids go on after the old table's.
                 "INSERT INTO sqlite_sequence(name, seq) SELECT 'rec:QUENDPLY.DAT:fresh', seq "
                 "FROM sqlite_sequence WHERE name = 'rec:QUENDPLY.DAT';"
                 "INSERT INTO " +
                 fresh + "(k, data) VALUES" + counter + "; DROP TABLE " + table + "; ALTER TABLE " +
                 fresh + " RENAME TO " + table + "; COMMIT");
}

long rows(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

struct Figures {
    double median, low, high;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const long entries = argc > 1 ? std::stol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    bench::DiskFolder folder("lumbola-reset");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder.path() / "board.db").c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return 1;
    exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA secure_delete = FAST");
    exec(db, create_table(table, "\"rec:QUENDPLY.DAT:k\"") +
                 "CREATE TABLE settings(v INTEGER); INSERT INTO settings VALUES(0)");
    std::vector<double> by_delete, by_swap;
    // Taking turns, so a disk busy for a while weighs on both alike.
    for (int round = 0; round < 2 * runs; ++round) {
        fill(db, entries);
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        const bool swap = round % 2 == 1;
        const auto start = std::chrono::steady_clock::now();
        (swap ? reset_by_swap : reset_by_delete)(db, round);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (rows(db) != 1) throw std::runtime_error("the reset left more than the Counter");
        (swap ? by_swap : by_delete).push_back(ms);
    }
    sqlite3_close(db);
    const Figures d = figures(by_delete), s = figures(by_swap);
    std::printf("entries %ld, %d runs each\n", entries, runs);
    std::printf("reset by DELETE: median %.1f ms (%.1f to %.1f)\n", d.median, d.low, d.high);
    std::printf("reset by swap:   median %.1f ms (%.1f to %.1f)\n", s.median, s.low, s.high);
    std::printf("swap / DELETE:   %.2f\n", s.median / d.median);
    return 0;
}

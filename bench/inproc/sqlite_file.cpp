/*
 * Supplies plain SQLite work to measure against: scans, row counts, a replay of a cleanup, a
 * minimal file and a small commit over three tables. The free functions that query a database open
 * a connection, use it and close it again, while ReadConnection and ThreeFiles hold theirs for the
 * object's life. Query wraps a statement and turns errors into exceptions through fail. Statements
 * have to be finalized before their connection is closed, since sqlite3_close refuses while one is
 * left; the inner blocks and the order in the destructors see to that.
 */
#include "sqlite_file.h"

#include <sqlite3.h>
#include <stdexcept>

namespace bench {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "no database"));
}

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

sqlite3* open(const std::filesystem::path& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The handle is null
        // only when SQLite had no memory for it.
        const std::string text = path.string() + ": " + (db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        throw std::runtime_error(text);
    }
    return db;
}

// A prepared statement, finalized when left.
class Query {
  public:
    Query(sqlite3* db, const std::string& sql) : db_(db) {
        // A failed prepare leaves st_ null, so nothing is leaked when the throw skips the
        // destructor.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) fail(db, sql);
    }
    ~Query() { sqlite3_finalize(st_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    sqlite3_stmt* get() const { return st_; }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(db_, sqlite3_sql(st_));
        return false;
    }
    void run() {
        step();
        // The reset makes the statement ready to run again and keeps its bindings until they are
        // bound anew.
        sqlite3_reset(st_);
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void durable(sqlite3* db, const std::string& schema) {
    exec(db, "PRAGMA " + schema + ".journal_mode = TRUNCATE");
    exec(db, "PRAGMA " + schema + ".synchronous = FULL");
}

}  // namespace

int64_t file_size(const std::filesystem::path& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(n);
}

int64_t count_rows(const std::filesystem::path& path) {
    sqlite3* db = open(path, SQLITE_OPEN_READONLY);
    int64_t n = -1;
    {
        Query q(db, "SELECT count(*) FROM rec");
        if (q.step()) n = sqlite3_column_int64(q.get(), 0);
    }
    sqlite3_close(db);
    return n;
}

ReadConnection::ReadConnection(const std::filesystem::path& path)
    : db_(open(path, SQLITE_OPEN_READONLY)) {}

ReadConnection::~ReadConnection() {
    sqlite3_close(db_);
}

std::pair<int64_t, int64_t> ReadConnection::scan(const std::string& sql) {
    Query q(db_, sql);
    int64_t rows = 0, bytes = 0;
    while (q.step()) {
        const void* blob = sqlite3_column_blob(q.get(), 0);
        const int n = sqlite3_column_bytes(q.get(), 0);
        // Adds the last byte's value to the length, so the total depends on content as well:
        // "Player0007" gives 10 + 55 = 65. An empty record adds 0.
        if (blob != nullptr && n > 0) bytes += static_cast<const unsigned char*>(blob)[n - 1];
        bytes += n;
        ++rows;
    }
    return {rows, bytes};
}

std::pair<int64_t, int64_t> parts_steps(const std::filesystem::path& path) {
    sqlite3* db = open(path, SQLITE_OPEN_READWRITE);
    try {
        durable(db, "main");
        int64_t rows = 0, bytes = 0;
        const auto read_blob = [&](sqlite3_stmt* st) {
            const void* blob = sqlite3_column_blob(st, 0);
            const int n = sqlite3_column_bytes(st, 0);
            if (blob != nullptr && n > 0) bytes += static_cast<const unsigned char*>(blob)[n - 1];
            bytes += n;
        };
        {
            Query count(db, "SELECT data FROM rec ORDER BY id");
            while (count.step()) {
                read_blob(count.get());
                ++rows;
            }
        }
        {
            Query walk(db, "SELECT data FROM rec ORDER BY id");
            // With 1001 rows this reads 500, testing i first so that no further row is stepped.
            // bytes runs on from the count pass, while rows stays as counted there. The end of the
            // block finalizes the unfinished SELECT, as the DROP TABLE below would fail with it
            // still open.
            for (int64_t i = 0; i < rows / 2 && walk.step(); ++i)
                read_blob(walk.get());
        }
        // As the board resets: every record deleted (SQLite's fast path for
        // an unqualified DELETE), the first one written again.
        exec(db, "BEGIN IMMEDIATE;"
                 "CREATE TEMP TABLE first AS SELECT k, data FROM rec ORDER BY id LIMIT 1;"
                 "DELETE FROM rec; INSERT INTO rec(k, data) SELECT k, data FROM first;"
                 "DROP TABLE first; COMMIT");
        sqlite3_close(db);
        return {rows, bytes};
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

void write_bare_file(const std::filesystem::path& path, int64_t n,
                     const std::function<std::string(int64_t)>& id) {
    sqlite3* db = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        // BEGIN stays open until the COMMIT below, so n rows cost one commit rather than n.
        // Closing after an error rolls them back.
        exec(db, "CREATE TABLE rec(id INTEGER PRIMARY KEY, data BLOB NOT NULL); BEGIN");
        {
            Query insert(db, "INSERT INTO rec(data) VALUES(?1)");
            for (int64_t i = 0; i < n; ++i) {
                const std::string bytes = id(i);
                sqlite3_bind_blob(insert.get(), 1, bytes.data(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
                insert.run();
            }
        }
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

ThreeFiles::ThreeFiles(const std::filesystem::path& dir, Layout layout)
    : db_(open(dir / "board.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
    try {
        // Table names: board.db's, the player file's, the settings file's.
        std::string table[3] = {"main.t", "ply.t", "dat.t"};
        if (layout == Layout::three_files) {
            // With rollback journals SQLite commits across attached files atomically, which WAL
            // would do only for each file by itself.
            durable(db_, "main");
            for (const char* name : {"QUENDPLY.DAT", "QUENDDAT.DAT"}) {
                // The sixth letter tells the names apart: P in QUENDPLY.DAT gives ply, D in
                // QUENDDAT.DAT gives dat.
                const std::string alias = name[5] == 'P' ? "ply" : "dat";
                exec(db_, "ATTACH DATABASE '" + (dir / name).string() + "' AS " + alias);
                durable(db_, alias);
            }
        } else {
            exec(db_, "PRAGMA journal_mode = WAL");
            exec(db_, "PRAGMA synchronous = FULL");
            table[1] = "main.ply";
            table[2] = "main.dat";
        }
        for (const std::string& t : table)
            exec(db_, "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
        // The UPDATE step needs this row; without it the statement would match nothing and still
        // report success.
        exec(db_, "INSERT INTO " + table[2] + "(id, data) VALUES(1, 0)");
        const std::string sql[] = {"BEGIN IMMEDIATE",
                                   "INSERT INTO " + table[0] + "(data) VALUES(?1)",
                                   "INSERT INTO " + table[1] + "(data) VALUES(?1)",
                                   "UPDATE " + table[2] + " SET data = ?1 WHERE id = 1", "COMMIT"};
        for (int i = 0; i < 5; ++i)
            if (sqlite3_prepare_v2(db_, sql[i].c_str(), -1, &steps_[i], nullptr) != SQLITE_OK)
                fail(db_, sql[i]);
    } catch (...) {
        // Finalizing null does nothing, so this also works when only some steps were prepared,
        // provided steps_ starts out null.
        for (sqlite3_stmt* st : steps_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
        throw;
    }
}

ThreeFiles::~ThreeFiles() {
    for (sqlite3_stmt* st : steps_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

void ThreeFiles::commit_one() {
    ++next_;
    // Only steps 1 to 3 take a parameter; 0 is BEGIN IMMEDIATE and 4 is COMMIT. Binding needs
    // statements that are reset, as the previous call leaves them.
    for (int i = 1; i <= 3; ++i)
        sqlite3_bind_int64(steps_[i], 1, next_);
    for (sqlite3_stmt* st : steps_) {
        if (sqlite3_step(st) != SQLITE_DONE) {
            const std::string text = sqlite3_sql(st);
            sqlite3_reset(st);
            // Autocommit is still on if BEGIN failed, and on again if SQLite has already rolled
            // back; a ROLLBACK would then be an error itself.
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            fail(db_, text);
        }
        sqlite3_reset(st);
    }
}

}  // namespace bench

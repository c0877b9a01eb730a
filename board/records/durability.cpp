#include "records/durability.h"

#include "records/statement.h"

namespace board::records::detail {
namespace {

void set_journal_mode(sqlite3* db, const std::string& schema, const std::string& wanted) {
    Statement journal(db, "PRAGMA " + schema + ".journal_mode = " + wanted);
    const std::string mode = journal.step() ? journal.text(0) : std::string();
    if (mode != wanted) throw Error("journal mode is \"" + mode + "\", not " + wanted);
}

void set_synchronous_full(sqlite3* db, const std::string& schema) {
    exec(db, "PRAGMA " + schema + ".synchronous = FULL");
    Statement sync(db, "PRAGMA " + schema + ".synchronous");
    constexpr std::int64_t full = 2;
    if (!sync.step() || sync.int64(0) != full) throw Error("synchronous is not FULL");
}

}  // namespace

void set_wal_durability(sqlite3* db) {
    set_journal_mode(db, "main", "wal");
    set_synchronous_full(db, "main");
    // A reset frees every page of the player file; zeroing them all would
    // write the whole file once more.
    exec(db, "PRAGMA main.secure_delete = FAST");
    // Checkpoints keep the WAL short (SQLite's automatic one, or a server's
    // Checkpointer); after a large call (a reset, a load) it is cut back to
    // this size at its restart instead of staying large.
    exec(db, "PRAGMA main.journal_size_limit = 67108864");
}

void set_durability(sqlite3* db, const std::string& schema) {
    set_journal_mode(db, schema, "truncate");
    set_synchronous_full(db, schema);
}

}  // namespace board::records::detail

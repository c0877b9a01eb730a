/*
 * Keeps the board's own named numbers in a small table of the record store's database. open()
 * makes the table and prepares one statement to read and one to write; until then, and after
 * close(), read and write answer with a failure. Both ask the store for a transaction first, so a
 * change is committed together with the store's other writes. Store exceptions end here as failure
 * results.
 */
#include "host/board_state.h"

#include "records/store.h"

#include <limits>

namespace board {

Status BoardState::open() {
    try {
        sqlite3* db = store_.connection();
        records::detail::exec(db, "CREATE TABLE IF NOT EXISTS main.state(name TEXT PRIMARY KEY, "
                                  "value INTEGER NOT NULL)");
        // Prepared after the table is made, because SQLite rejects a statement that names a
        // missing table.
        select_ = records::detail::Statement(db, "SELECT value FROM main.state WHERE name = ?1");
        upsert_ = records::detail::Statement(
            db, "INSERT OR REPLACE INTO main.state(name, value) VALUES(?1, ?2)");
    } catch (const records::Error& e) {
        // Drops a statement already prepared, so a half-finished open leaves neither usable.
        close();
        return failure(std::string("board state: ") + e.what());
    }
    return {};
}

void BoardState::close() {
    select_ = records::detail::Statement();
    upsert_ = records::detail::Statement();
}

// A name never written is no failure: it gives an empty optional.
Result<std::optional<int64_t>> BoardState::read(const std::string& name) {
    if (!select_) return failure("board state: the database is not open");
    try {
        store_.ensure_transaction();
        records::detail::ResetOnExit done(select_);
        select_.bind_text(1, name);
        if (!select_.step()) return std::optional<int64_t>{};
        return std::optional<int64_t>{select_.int64(0)};
    } catch (const records::Error& e) {
        return failure("board state: reading " + name + ": " + e.what());
    }
}

Status BoardState::write(const std::string& name, int64_t value) {
    if (!upsert_) return failure("board state: the database is not open");
    try {
        store_.ensure_transaction();
        records::detail::ResetOnExit done(upsert_);
        upsert_.bind_text(1, name);
        upsert_.bind(2, static_cast<std::int64_t>(value));
        upsert_.step();
    } catch (const records::Error& e) {
        return failure("board state: writing " + name + ": " + e.what());
    }
    return {};
}

Result<int32_t> BoardState::count_system_logon() {
    auto stored = read("logons");
    if (!stored) return failure(stored.error());
    // With nothing stored the count starts at 0, so the first logon stores and returns 1.
    int64_t n = stored->value_or(0);
    // The count stays at 2147483647 once there, which keeps the cast below in range.
    if (n < std::numeric_limits<int32_t>::max()) ++n;
    if (Status written = write("logons", n); !written) return failure(written.error());
    return static_cast<int32_t>(n);
}

}  // namespace board

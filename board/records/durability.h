// Journal mode and synchronous setting of one schema of the connection.
#pragma once

#include <string>

struct sqlite3;

namespace board::records::detail {

// Sets journal_mode TRUNCATE and synchronous FULL on `schema` and checks that
// both took: with a rollback journal and a file-backed main database, SQLite
// commits a transaction over several attached files atomically (WAL would not).
// Throws Error.
void set_durability(sqlite3* db, const std::string& schema);

}  // namespace board::records::detail

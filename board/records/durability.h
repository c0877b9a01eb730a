// Journal mode and synchronous setting of one schema of the connection.
#pragma once

#include <string>

struct sqlite3;

namespace board::records::detail {

// The main database: journal_mode WAL and synchronous FULL, each commit one
// flush of the WAL. WAL is atomic within one database, and every file a call
// writes is a table of it. Throws Error.
void set_wal_durability(sqlite3* db);
// A file of its own attached as `schema`: journal_mode TRUNCATE and
// synchronous FULL. Throws Error.
void set_durability(sqlite3* db, const std::string& schema);

}  // namespace board::records::detail

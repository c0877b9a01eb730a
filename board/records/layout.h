// Where record files live: each one a table of the board's database
// (DIR/board.db), listed in its catalog with its record length; only the
// sysop's raffle template stays a SQLite file of its own in the directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace board::records::detail {

// The one database of a data directory.
inline constexpr const char* database_name = "board.db";

// True for the files kept as files of their own (ZORFAPLY.VIR): read by a
// raffle reset, never written by a call, so a commit never spans two files.
bool kept_as_own_file(std::string_view name);

// The quoted table holding the records of `name` ("rec:NAME"); its key index
// is "rec:NAME:k".
std::string record_table(std::string_view name);

// Creates the catalog when missing. Throws StorageError.
void ensure_catalog(sqlite3* db);
// The record length the catalog holds for `name`, or nullopt. Throws Error
// when another entry differs from `name` only in case (SQLite's table names
// ignore case). Throws StorageError.
std::optional<int> catalog_length(sqlite3* db, std::string_view name);
// Adds `name` to the catalog with an empty record table, in the transaction
// open on `db`. Throws StorageError.
void create_record_table(sqlite3* db, std::string_view name, int record_length);

}  // namespace board::records::detail

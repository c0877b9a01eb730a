// Record-file helpers for the board's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board::records {

using Record = std::vector<std::uint8_t>;

// The record length stored in DIR/name; nullopt when the file is missing.
// Throws Error when it is not a record file.
std::optional<int> stored_record_length(std::string_view name);
// Every record of file `name`, in physical order, at full length. Throws Error
// when the file is missing.
std::vector<Record> dump_records(std::string_view name);
// Replaces all records of file `name` (created when missing) by `records`, all
// or nothing. A record shorter than the record length is padded with zeros; a
// longer one, or a repeated unique key, is refused (Error).
void replace_all(std::string_view name, int record_length, const std::vector<Record>& records);
// SQLite's integrity check of board.db and of every attached record file, and
// the store's own rules for each file's records: record length, key 0, unique
// keys. Empty when all is sound; else one text per problem.
std::vector<std::string> integrity_check();

}  // namespace board::records

// The record files the board keeps, by the names the sysop's commands take
// (`records list` shows them), and what a record of each must hold.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace board::records {

// The board's record files, in the order `records list` shows them.
const std::vector<std::string>& record_file_names();

// The board's spelling of `name` (compared case-insensitively), or nullopt
// when it is none of the board's record files.
std::optional<std::string> record_file_named(std::string_view name);

// True when file `name` keys its records by a unique key 0 and `record`
// (stored bytes) has an empty one: no look-up could ever find it.
bool lacks_unique_key(std::string_view name, std::span<const std::uint8_t> record);

}  // namespace board::records

// Key 0 of each record file, fixed per file name by the board.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace board::records::detail {

enum class KeyKind {
    None,    // the file has no key
    UserId,  // the user-id text at byte 0, up to its zero byte, ASCII case folded
};

struct KeyRule {
    std::string_view file;  // file name, compared case-insensitively
    KeyKind kind;
    bool unique;  // an insert or update that would repeat a key is refused
};

// The rule for a file name; files the table does not name have no key.
const KeyRule& key_rule_for(std::string_view file_name);

// Key 0 of a record (stored bytes; missing bytes count as zeros). nullopt
// when the file has no key.
std::optional<std::string> record_key(const KeyRule& rule, std::span<const std::uint8_t> record);
// The stored form of a key text given to a look-up.
std::string lookup_key(const KeyRule& rule, std::string_view key_text);

}  // namespace board::records::detail

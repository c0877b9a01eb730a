// One entry of a message file: a numbered, named text with a type that says
// how the board may use it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace board::messages {

enum class EntryType : char {
    YesNo = 'B',   // YES or NO
    Key = 'K',     // a key name
    Short = 'S',   // a short text
    Number = 'N',  // a decimal number
    Text = 'T',    // a text shown to callers, printf directives allowed
    Form = 'F',    // a full-screen form template
};

constexpr int MIN_NUMBER = 1;
constexpr int MAX_NUMBER = 999;
constexpr std::size_t MAX_KEY_LENGTH = 20;

// The type a source letter names, if any.
std::optional<EntryType> type_of_letter(char letter);
inline char letter_of(EntryType type) {
    return static_cast<char>(type);
}

struct Entry {
    int number = 0;
    std::string name;
    EntryType type = EntryType::Text;
    std::string text;         // bytes as the callers get them
    std::string description;  // the sysop's note, may be empty

    bool operator==(const Entry&) const = default;
};

}  // namespace board::messages

/*
 * Checks an entry's number, name and value, in that order, and words the first fault as text.
 * entry_problem() picks the value check by the entry's type; the short, text and form types take
 * any value. The character tests compare ASCII ranges directly, so the locale has no say in what
 * passes.
 */
#include "messages/entry_rules.h"

#include <cstdint>

namespace board::messages {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The result is a view into the caller's characters, not a copy, and lives only as long as they
// do.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only `text` is folded to upper case, so `upper` must be given in capitals.
bool same_letters(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// A key name is what the account service stores and compares: printable,
// without blanks.
std::string key_problem(std::string_view key) {
    if (key.empty()) return "key name is empty";
    if (key.size() > MAX_KEY_LENGTH) {
        return "key name has " + std::to_string(key.size()) + " characters, at most " +
               std::to_string(MAX_KEY_LENGTH) + " are allowed";
    }
    for (char c : key) {
        // Where char is signed, bytes from 0x80 up would be negative and fail as control
        // characters; as unsigned values they pass.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return "key name holds a blank or control character";
    }
    return {};
}

// A signed 32-bit decimal number, blanks around allowed.
bool valid_number(std::string_view text) {
    text = trim(text);
    // One sign at most is taken off: "+-5" fails at the '-', which is no digit, and a sign alone
    // leaves nothing and is refused.
    bool has_sign = !text.empty() && (text.front() == '-' || text.front() == '+');
    bool minus = has_sign && text.front() == '-';
    if (has_sign) text.remove_prefix(1);
    if (text.empty()) return false;
    int64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value small enough that a long run of digits cannot
        // overflow int64_t. 2147483648 is let through here because it may still turn out negative.
        if (value > int64_t{INT32_MAX} + 1) return false;
    }
    // "-2147483648" is valid, while "2147483648" is one too large.
    return minus || value <= INT32_MAX;
}

}  // namespace

std::optional<EntryType> type_of_letter(char letter) {
    switch (letter) {
    case 'B':
    case 'K':
    case 'S':
    case 'N':
    case 'T':
    case 'F':
        // The enumerators have their letters as values, so the cast is enough. A new type needs
        // its case here as well as in entry_problem().
        return static_cast<EntryType>(letter);
    default:
        return std::nullopt;
    }
}

bool valid_name(std::string_view name) {
    if (name.empty() || !is_upper(name.front())) return false;
    for (char c : name) {
        if (!is_upper(c) && !is_digit(c)) return false;
    }
    return true;
}

std::optional<bool> parse_yes_no(std::string_view text) {
    text = trim(text);
    if (same_letters(text, "YES")) return true;
    if (same_letters(text, "NO")) return false;
    return std::nullopt;
}

std::string entry_problem(const Entry& entry) {
    if (entry.number < MIN_NUMBER || entry.number > MAX_NUMBER) {
        return "number " + std::to_string(entry.number) + " is outside 1..999";
    }
    if (!valid_name(entry.name))
        return "name \"" + entry.name + "\" is not of the form [A-Z][A-Z0-9]*";
    switch (entry.type) {
    case EntryType::YesNo:
        if (!parse_yes_no(entry.text)) return "a B entry must hold YES or NO";
        return {};
    case EntryType::Key:
        return key_problem(entry.text);
    case EntryType::Number:
        if (!valid_number(entry.text)) return "an N entry must hold a signed 32-bit decimal number";
        return {};
    case EntryType::Short:
    case EntryType::Text:
    case EntryType::Form:
        return {};
    }
    // Reached only when the type holds a value that is none of the enumerators.
    return "unknown type";
}

}  // namespace board::messages

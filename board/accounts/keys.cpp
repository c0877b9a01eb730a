/*
 * Splits a comma-separated key list into trimmed names and joins names back, so that a lookup
 * compares whole names and not pieces of the text.
 */
#include "accounts/keys.h"

#include <cctype>
#include <strings.h>

namespace board::accounts {

static std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    // A piece of blanks only must be caught first: both positions are npos then, and substr would
    // throw.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> split_keys(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With "A,,B" start goes 0, 2, 3, 5: "A" is kept, the empty piece dropped, "B" kept, and 5 is
    // past the size of 4.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string k = trim(list.substr(start, comma - start));
        if (!k.empty()) out.push_back(k);
        start = comma + 1;
    }
    return out;
}

std::string join_keys(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys)
        out += (out.empty() ? "" : ",") + k;
    return out;
}

bool holds_key(const std::string& list, const char* key) {
    if (key == nullptr || *key == '\0') return false;
    for (const auto& k : split_keys(list))
        if (strcasecmp(k.c_str(), key) == 0) return true;
    return false;
}

bool valid_key_name(const std::string& key) {
    if (key.empty() || key.size() > 20) return false;
    for (unsigned char c : key)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

}  // namespace board::accounts

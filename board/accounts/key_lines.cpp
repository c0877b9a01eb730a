#include "accounts/key_lines.h"

#include <algorithm>

namespace board::accounts {

namespace {

// The words of one line, split at blanks.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at]))
            ++at;
        const std::size_t from = at;
        while (at < line.size() && !blank(line[at]))
            ++at;
        if (at > from) words.push_back(line.substr(from, at - from));
    }
    return words;
}

// Base64 as a key's blob is written: letters, digits, '+' and '/', then at
// most two '=' of padding.
bool is_base64(std::string_view text) {
    std::string_view body = text;
    while (!body.empty() && body.back() == '=')
        body.remove_suffix(1);
    if (text.size() - body.size() > 2) return false;
    return !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/';
    });
}

}  // namespace

std::string key_lines(const std::vector<PublicKey>& keys) {
    std::string out;
    for (const auto& k : keys)
        out += k.type + " " + k.base64 + "\n";
    return out;
}

Result<std::vector<PublicKey>> read_key_lines(std::string_view lines) {
    std::vector<PublicKey> keys;
    int number = 0;
    while (!lines.empty()) {
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        const std::vector<std::string_view> words = words_of(lines.substr(0, end));
        lines.remove_prefix(std::min(end + 1, lines.size()));
        const std::string line = "line " + std::to_string(++number) + ": ";
        if (words.empty()) return failure(line + "no key type");
        const std::string type(words[0]);
        if (words.size() == 1) return failure(line + "no key after " + type);
        if (words.size() > 2) return failure(line + "more than a type and a key");
        if (!is_base64(words[1])) return failure(line + "not a " + type + " key");
        keys.push_back(PublicKey{type, std::string(words[1])});
    }
    if (keys.empty()) return failure("no public key in it");
    return keys;
}

}  // namespace board::accounts

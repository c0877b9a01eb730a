/*
 * Matches names against one fixed list, built on first use, and applies a file's key rule to its
 * stored records.
 */
#include "records/record_files.h"

#include "records/key_rules.h"

#include <algorithm>

namespace board::records {

namespace {

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

const std::vector<std::string>& record_file_names() {
    static const std::vector<std::string> names{"BBSUSR.DAT", "QUENDDAT.DAT", "QUENDPLY.DAT",
                                                "ZORFAPLY.VIR"};
    return names;
}

std::optional<std::string> record_file_named(std::string_view name) {
    for (const std::string& known : record_file_names()) {
        // The four-iterator form also compares lengths, so "bbsusr.dat" matches but the prefix
        // "BBSUSR" does not.
        if (std::equal(known.begin(), known.end(), name.begin(), name.end(),
                       [](char x, char y) { return fold(x) == fold(y); }))
            return known;
    }
    return std::nullopt;
}

bool lacks_unique_key(std::string_view name, std::span<const std::uint8_t> record) {
    const detail::KeyRule& rule = detail::key_rule_for(name);
    if (!rule.unique) return false;
    const auto key = detail::record_key(rule, record);
    // Only a key that was obtained and is empty counts; when record_key yields none, the answer is
    // false.
    return key && key->empty();
}

}  // namespace board::records

#include "records/key_rules.h"

#include "quendril_api.h"

#include <algorithm>
#include <array>

namespace board::records::detail {
namespace {

// Key 0 of the record files the board knows. Every other file has no key.
constexpr std::array key_rules{
    KeyRule{"BBSUSR.DAT", KeyKind::UserId, true},
    KeyRule{"QUENDPLY.DAT", KeyKind::UserId, false},
    KeyRule{"ZORFAPLY.VIR", KeyKind::UserId, false},
    KeyRule{"QUENDDAT.DAT", KeyKind::None, false},
};
constexpr KeyRule no_key{"", KeyKind::None, false};

constexpr std::size_t user_id_width = sizeof(AccountRecord::user_id);

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return fold(x) == fold(y); });
}

std::string folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), fold);
    return out;
}

}  // namespace

const KeyRule& key_rule_for(std::string_view file_name) {
    for (const KeyRule& rule : key_rules) {
        if (same_name(rule.file, file_name)) return rule;
    }
    return no_key;
}

std::optional<std::string> record_key(const KeyRule& rule, std::span<const std::uint8_t> record) {
    if (rule.kind == KeyKind::None) return std::nullopt;
    // The user-id ends at its zero byte: the bytes behind it may hold an older,
    // longer user-id and are no part of the key.
    const auto field = record.first(std::min(record.size(), user_id_width));
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return folded(std::string_view(reinterpret_cast<const char*>(field.data()),
                                   static_cast<std::size_t>(end - field.begin())));
}

std::string lookup_key(const KeyRule& rule, std::string_view key_text) {
    return rule.kind == KeyKind::None ? std::string(key_text) : folded(key_text);
}

}  // namespace board::records::detail

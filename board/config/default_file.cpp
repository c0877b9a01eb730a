// The board.toml a first start writes, from the list of settings: each
// section's introduction, then each key with its description as a comment
// above it and its default value.
#include "config/board_config.h"
#include "config/setting_keys.h"

namespace board::config {

namespace {

// Each line of `text` as a comment line.
std::string comment(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out += "# " + std::string(text.substr(0, end)) + "\n";
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

}  // namespace

std::string default_file_text() {
    const Settings defaults;
    std::string text;
    for (const SettingSection& section : setting_sections()) {
        if (!section.name.empty()) text += "\n[" + std::string(section.name) + "]\n";
        text += comment(section.description);
        if (!section.name.empty()) text += "\n";
        for (const SettingKey& key : setting_keys()) {
            if (key.section != section.name) continue;
            // At the top every key stands apart; a section's keys go together.
            if (section.name.empty()) text += "\n";
            text += comment(key.description);
            text += std::string(key.name) + " = " + key.value.write(defaults) + "\n";
        }
    }
    return text;
}

}  // namespace board::config

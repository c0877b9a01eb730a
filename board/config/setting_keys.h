// Every setting board.toml may hold, in one list: its section, its name, how
// its value is checked and stored in Settings, how it is written, the values
// it takes and what it does. The loader refuses any key or section not in the
// list; the default file and the manual page are written from it.
#pragma once

#include "config/board_config.h"

#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace board::config {

// How one setting's value is read, written and described.
struct SettingValue {
    // Stores the value; the reason when it is not one the setting takes,
    // worded after the key's name ("port must be ...").
    std::function<std::string(const toml::node&, Settings&)> read;
    // The setting of `s` as board.toml writes it: 2323, "05:00", ["::1"].
    std::function<std::string(const Settings&)> write;
    std::string accepted;  // "a whole number from 1 to 65535"
};

struct SettingKey {
    std::string_view section;  // "" for the top of the file
    std::string_view name;
    SettingValue value;
    // What the setting does, in lines of at most 77 characters: the comment
    // above it in the default file, a paragraph of the manual page.
    std::string_view description;
};

std::span<const SettingKey> setting_keys();

// A section of board.toml with the lines that introduce it, in the order of
// the file; the top of the file ("") first.
struct SettingSection {
    std::string_view name;
    std::string_view description;
};

std::span<const SettingSection> setting_sections();

}  // namespace board::config

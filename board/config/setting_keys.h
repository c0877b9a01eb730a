// Every setting board.toml may hold, in one list: its section, its name and
// how its value is checked and stored in Settings. The loader refuses any key
// or section not in the list.
#pragma once

#include "config/board_config.h"

#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace board::config {

struct SettingKey {
    std::string_view section;  // "" for the top of the file
    std::string_view name;
    // Stores the value; the reason when it is not one the setting takes,
    // worded after the key's name ("port must be ...").
    std::function<std::string(const toml::node&, Settings&)> read;
};

std::span<const SettingKey> setting_keys();

}  // namespace board::config

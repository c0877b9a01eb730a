// What a reload changed, as the audit trail says it: each reloadable
// setting that differs by board.toml's name, old -> new.
#pragma once

#include "config/board_config.h"

#include <string>

namespace board::server {

// "idle_minutes 10 -> 20, new_user.keys USER -> USER,PAYING"; empty when no
// reloadable setting differs.
std::string setting_changes(const config::Settings& before, const config::Settings& after);

}  // namespace board::server

// What `cleanup` is about to do, said before it asks: the raffle draws today
// or counts down, read from its settings record (QUENDDAT.DAT).
#pragma once

#include "cli/installation.h"

#include <filesystem>
#include <string>

namespace board::cli {

// One sentence, e.g. "The raffle counts down from 5 to 4 days left."
std::string cleanup_preview(const std::filesystem::path& data_dir, const Installation& inst);
// The same from the hex dump line of the settings record (empty when it is
// too short to hold the day counter).
std::string cleanup_preview_of(const std::string& settings_hex);

}  // namespace board::cli

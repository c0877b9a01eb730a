// Where [backup] folder may point: not the root, not the data directory,
// and not inside it but for its own backups/ folder. A backup there would
// be copied into the next one, or a restore would move it away with the
// files it replaces.
#pragma once

#include <filesystem>
#include <string>

namespace board::config {

// Empty when `folder` (relative to `data_dir`, or absolute) may hold the
// daily backups, else why not.
std::string refuse_backup_folder(const std::filesystem::path& data_dir, const std::string& folder);

}  // namespace board::config

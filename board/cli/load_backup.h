// Before `records load` replaces a record file: an empty dump is refused
// unless --allow-empty, and a file that has records is written out to
// DIR/backups/NAME-YYYYmmdd-HHMMSS.dump (as `records dump` writes it) once
// the sysop confirmed, so that a slip can be loaded back.
#pragma once

#include "cli/installation.h"
#include "cli/options.h"
#include "cli/terminal.h"

#include <filesystem>
#include <string>

namespace board::cli {

// Number of records in a dump: its lines that are not blank.
std::size_t dump_records(const std::string& dump);

// `p` is the parsed `records load FILE`, `input` the dump it will load.
Refusal guard_records_load(const std::filesystem::path& data_dir, const Installation& inst,
                           const Parsed& p, const std::string& input);

}  // namespace board::cli

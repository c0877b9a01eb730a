// Loads a compiled message file (NAME.mcv), compiling or rebuilding it from
// its source (NAME.msg) when needed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "messages/mcv_reader.h"

namespace board::messages {

// The table of the file; its diagnostics are named by the file's name alone
// (e.g. "quendril.mcv"). A missing, truncated or damaged file is an error.
Result<MessageTable> load(const std::filesystem::path& compiled);

struct Opened {
    MessageTable table;
    std::vector<std::string> notices;  // lines for the sysop about what was done
};

// The table a board starts on. The source is compiled when it is newer than
// the compiled file (or that is missing); a faulty source leaves the last
// good compilation in use, with a notice. A compiled file that does not load
// is rebuilt from the source, with a notice. When neither gives a table the
// error names both files.
Result<Opened> open_compiled(const std::filesystem::path& source,
                             const std::filesystem::path& compiled);

}  // namespace board::messages

// Asking the sysop before a command that replaces much data.
#pragma once

#include <string>

namespace board::cli {

// True when `yes` (--yes was given), or when "yes" is typed at the terminal
// after `question` is shown. Without --yes and without a terminal on
// standard input it is false, and `why` says that --yes is needed.
bool confirmed(const std::string& question, bool yes, std::string& why);

}  // namespace board::cli

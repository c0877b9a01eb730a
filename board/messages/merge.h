// Brings a sysop's message-file source up to date with a new installation:
// every entry (by number) that the installation's source has and the sysop's
// lacks is appended, byte for byte, to the sysop's source. Nothing the sysop
// wrote is changed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace board::messages {

struct Merge {
    std::string merged;      // the sysop's source followed by the added entries
    std::vector<int> added;  // numbers of the added entries, in installation order
};

// Fails when either source does not compile.
Result<Merge> merge_sources(std::string_view installation, std::string_view installation_name,
                            std::string_view sysop, std::string_view sysop_name);

// The same on files: the sysop's file is replaced only when entries were
// added. A sysop's file that does not compile is left as it is, nothing added.
Result<Merge> merge_source_files(const std::filesystem::path& installation,
                                 const std::filesystem::path& sysop);

// The one warning line the board prints after a merge that added entries.
std::string merge_warning(std::string_view sysop_name, const std::vector<int>& added);

}  // namespace board::messages

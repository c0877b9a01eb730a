#include "cli/restore_command.h"

#include "cli/confirm.h"
#include "control/restore.h"

namespace board::cli {

control::CommandResult restore_command(const std::filesystem::path& data_dir,
                                       const std::vector<std::string>& args,
                                       const std::function<void(std::string_view)>& write_out) {
    std::string source;
    bool yes = false;
    bool bad = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--yes")
            yes = true;
        else if (source.empty() && !args[i].empty() && args[i][0] != '-')
            source = args[i];
        else
            bad = true;
    }
    if (bad || source.empty()) return {2, "", "usage: restore SRC [--yes]\n"};
    std::string why;
    if (!confirmed("restore " + source + " into " + data_dir.string() +
                       "? Its files are replaced (and kept in a replaced- folder).",
                   yes, why))
        return {1, "", why + "\n"};
    control::CommandResult r = control::restore_directory(data_dir, source);
    if (!r.out.empty()) write_out(r.out);
    r.out.clear();
    return r;
}

}  // namespace board::cli

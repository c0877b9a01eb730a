/*
 * Runs a restore from the words `restore SRC` and hands the text it put out to `write_out`. That
 * text is then cleared from the result, so a caller that prints the result does not show it twice.
 */
#include "cli/restore_command.h"

#include "control/restore.h"

namespace board::cli {

control::CommandResult restore_command(const std::filesystem::path& data_dir,
                                       const std::filesystem::path& library_dir,
                                       const std::vector<std::string>& args,
                                       const std::function<void(std::string_view)>& write_out) {
    // Checked and confirmed by the command line already.
    if (args.size() != 2 || args[1].empty()) return {2, "", "usage: restore SRC\n"};
    const std::string& source = args[1];
    control::CommandResult r = control::restore_directory(data_dir, source, library_dir);
    if (!r.out.empty()) write_out(r.out);
    r.out.clear();
    return r;
}

}  // namespace board::cli

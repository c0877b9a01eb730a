/*
 * Tries the server first and falls back to a direct run on the files.
 */
#include "cli/route.h"

#include "cli/control_client.h"
#include "cli/direct.h"

namespace board::cli {

control::CommandResult run_anywhere(const std::filesystem::path& data_dir, const Installation& inst,
                                    const std::vector<std::string>& args,
                                    const std::function<void(std::string_view)>& write_out,
                                    const std::string& input) {
    control::CommandResult r;
    // Once a server took the command its result is final, even a failing one; running it here too
    // could carry it out twice.
    if (send_to_server(data_dir, args, write_out, r)) return r;
    return run_directly(data_dir, inst, args, write_out, input);
}

}  // namespace board::cli

/*
 * Runs one command in this process, under the directory lock. A restore is handed over before the
 * board is opened; other commands get the settings loaded, a Board opened on the real clock, and
 * modules only where needed. A failure on the way returns status 1 with its reason.
 */
#include "cli/direct.h"

#include "cli/directory_lock.h"
#include "cli/file_modes.h"
#include "cli/restore_command.h"
#include "config/board_config.h"
#include "core/log_line.h"
#include "events/clock.h"
#include "host/board.h"
#include "records/store.h"

namespace board::cli {

namespace {

static_assert(config::MAX_LINES <= MAX_CHANNELS, "board.toml allows more lines than a board has");

// `a` must not be empty: a[0] is read unchecked.
bool needs_modules(const std::vector<std::string>& a) {
    return a[0] == "cleanup" || (a[0] == "user" && a.size() > 1 && a[1] == "delete");
}

}  // namespace

control::CommandResult run_directly(const std::filesystem::path& data_dir, const Installation& inst,
                                    const std::vector<std::string>& args,
                                    const std::function<void(std::string_view)>& write_out,
                                    const std::string& input) {
    // Tries for about 10 seconds. Declared first, it is destroyed last, so the lock outlasts the
    // board.
    DirectoryLock lock(data_dir, 10);
    if (!lock.held())
        return {1, "", data_dir.string() + ": busy: another command or server uses it\n"};
    warn_of_files_open_to_others(data_dir);
    // Comes before config::load, so a faulty board.toml cannot stop a restore here.
    if (args[0] == "restore")
        return restore_command(data_dir, inst.libraries, args, write_out);  // board closed
    auto loaded = config::load(data_dir);
    if (!loaded) return {1, "", loaded.error() + "\n"};
    const config::Settings& settings = *loaded;
    // The board keeps this address, so the clock is declared before it.
    events::RealClock clock;
    BoardConfig bc;
    bc.data_dir = data_dir;
    bc.lines = settings.lines;
    bc.clock = &clock;
    Board board(bc);
    if (Status opened = board.open(); !opened) return {1, "", opened.error() + "\n"};
    if (needs_modules(args))
        if (Status loaded_modules = board.load_modules_from_definitions(inst.libraries);
            !loaded_modules)
            return {1, "", loaded_modules.error() + "\n"};
    control::CommandResult r = control::run_command(board, nullptr, args, input);
    if (!r.out.empty()) write_out(r.out);
    // Already written; the result keeps only status and errors.
    r.out.clear();
    control::drain(r, write_out);
    board.shutdown();
    return r;
}

}  // namespace board::cli

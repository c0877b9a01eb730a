/*
 * Brings the board up on a data directory and runs its server. Settings come from the directory
 * with the command line's options laid over them; then the lock is taken, the board opened, its
 * modules loaded and the front ends added, in that order, because each step builds on the ones
 * before. A step that fails ends in EXIT_FAILED with the reason logged or printed. The locals
 * refer to one another, so their order of declaration matters as well.
 */
#include "cli/serve.h"

#include "cli/directory_lock.h"
#include "cli/file_modes.h"
#include "config/board_config.h"
#include "control/restore.h"
#include "core/exit_status.h"
#include "core/log_line.h"
#include "events/clock.h"
#include "host/board.h"
#include "records/store.h"
#include "server/server.h"
#include "ssh/front_end.h"
#include "telnet/front_end.h"
#include "web/front_end.h"

#include <libssh/libssh.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace board::cli {

namespace {

// The command line's options over board.toml's settings; the parser has
// checked every value against the option's bounds already.
void apply_options(const Parsed& p, config::Settings& settings, double& time_scale) {
    // One address replaces the whole list from the settings.
    if (p.has("--host")) settings.addresses = {p.value("--host")};
    if (p.has("--port")) settings.port = std::stoi(p.value("--port"));
    if (p.has("--ssh-port")) settings.ssh_port = std::stoi(p.value("--ssh-port"));
    if (p.has("--web-port")) settings.web_port = std::stoi(p.value("--web-port"));
    if (p.has("--lines")) settings.lines = std::stoi(p.value("--lines"));
    if (p.has("--no-ssh")) settings.ssh_enabled = false;
    if (p.has("--no-web")) settings.web_enabled = false;
    // Without the option the caller's value stands, which is 1.0.
    if (p.has("--time-scale")) time_scale = std::strtod(p.value("--time-scale").c_str(), nullptr);
}

// The front ends this board serves, telnet first: the board's port is its.
void add_front_ends(server::Server& server, const config::Settings& settings) {
    lines::FrontEndParts& parts = server.front_end_parts();
    server.add(std::make_unique<telnet::FrontEnd>(parts));
    if (settings.ssh_enabled) server.add(std::make_unique<ssh::FrontEnd>(parts));
    if (settings.web_enabled) server.add(std::make_unique<web::FrontEnd>(parts));
}

}  // namespace

int serve(const std::filesystem::path& data_dir, const Installation& inst, const Parsed& options) {
    auto loaded = config::load(data_dir);
    if (!loaded) {
        log_event("%s", loaded.error().c_str());
        return EXIT_FAILED;
    }
    config::Settings settings = *loaded;
    double scale = 1.0;
    apply_options(options, settings, scale);
    // libssh's global state, let go once every SSH session is.
    struct SshLibrary {
        // Declared ahead of `board` and `server`, this object is destroyed after them on every way
        // out.
        SshLibrary() { ssh_init(); }
        ~SshLibrary() { ssh_finalize(); }
    } ssh_library;
    DirectoryLock lock(data_dir, 0);
    if (!lock.held()) {
        std::fprintf(stderr, "quendril-board: %s is served already\n", data_dir.c_str());
        return EXIT_FAILED;
    }
    warn_of_files_open_to_others(data_dir);
    // This must come after the lock: a restore works with the directory's lock held, so staging
    // found now belongs to none still running.
    for (const auto& left : control::clear_restore_staging(data_dir))
        log_event("removed %s, left by a restore that did not finish", left.c_str());
    events::RealClock clock(scale);
    // The board needs its `deliver` callback before the server exists, since the server is built
    // on the board. The lambda holds this pointer by reference and so sees it set later; bytes
    // delivered before that are dropped.
    server::Server* server_ptr = nullptr;
    BoardConfig bc;
    bc.data_dir = data_dir;
    bc.install_dir = inst.files;
    bc.lines = settings.lines;
    bc.hall = settings.logon_slots;
    bc.clock = &clock;
    bc.deliver = [&server_ptr](int channel, std::string_view bytes) {
        if (server_ptr != nullptr) server_ptr->deliver(channel, bytes);
    };
    Board board(bc);
    Status started = board.open();
    // Callers wait for every commit: checkpoints run on a thread of their own.
    // QUENDRIL_INLINE_CHECKPOINTS=1 keeps SQLite's own, to compare the two.
    const char* inline_checkpoints = std::getenv("QUENDRIL_INLINE_CHECKPOINTS");
    // Unset, or set to anything but 1, the variable leaves checkpoints in the background. An
    // exception becomes a failed `started`, so it takes the same way out as a failed open, and the
    // modules are not loaded.
    if (started && !(inline_checkpoints && std::string(inline_checkpoints) == "1")) {
        try {
            board.store().checkpoint_in_background();
        } catch (const records::Error& error) {
            started = failure(error.what());
        }
    }
    if (started) started = board.load_modules_from_definitions(inst.libraries);
    if (!started) {
        log_event("%s", started.error().c_str());
        return EXIT_FAILED;
    }
    server::Server server(board, settings, data_dir);
    // `*loaded` is what the directory's settings said, without the options, which only the copy in
    // `settings` carries.
    server.read_board_toml(*loaded);
    server_ptr = &server;
    add_front_ends(server, settings);
    if (Status served = server.run(); !served) {
        board.shutdown();
        log_event("%s", served.error().c_str());
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace board::cli

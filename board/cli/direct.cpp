/*
 * Opens a board on its data directory inside this process, either for one command or to serve
 * callers. Both ways take board.lock before the Board opens, so that one process at a time works
 * on the files: run_directly waits for it, while serve gives up at once. run_directly reads the
 * settings under the lock and reports failures in its result. serve reads them first, lays its
 * options over them, and returns 2 for a bad option or 1 for a failed start.
 */
#include "cli/direct.h"

#include "cli/file_modes.h"
#include "cli/restore_command.h"
#include "config/board_config.h"
#include "core/log_line.h"
#include "events/clock.h"
#include "host/board.h"
#include "records/store.h"
#include "server/server.h"

#include <libssh/libssh.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace board::cli {

namespace {

// Held while this process works on the data directory: one server, or one
// command working on the files, at a time.
class DirectoryLock {
  public:
    // A command waits a few seconds for another command to finish (a dump
    // piped into a load, say); the server does not wait.
    DirectoryLock(const std::filesystem::path& dir, int wait_seconds) {
        // The lock belongs to the open file, not to the file's existence, so a board.lock left by
        // a dead process blocks nobody. O_CLOEXEC keeps a program started from here from
        // inheriting the descriptor and holding the lock on. If the open fails, held_ stays false.
        fd_ = open((dir / "board.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        for (int tries = 0; fd_ >= 0 && !held_; ++tries) {
            held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
            // With 10 seconds this allows 100 pauses of 100 ms and a last try after them; with 0
            // it gives up after a single try.
            if (held_ || tries >= wait_seconds * 10) break;
            usleep(100'000);
        }
    }
    ~DirectoryLock() {
        // Closing the descriptor releases the lock. The file itself stays: removing it would let
        // another process lock a new file of the same name while someone still holds the old one.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time and could drop the lock early.
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// The whole string has to be a number: "", "24x" and "+5" fail. `out` is written before the range
// is checked, so its value means nothing when the result is false.
bool parse_int(const std::string& s, long low, long high, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= low && out <= high;
}

static_assert(config::MAX_LINES <= MAX_CHANNELS, "board.toml allows more lines than a board has");

// `a` must not be empty. Only these two commands pay for loading the modules; the others run on a
// board without them.
bool needs_modules(const std::vector<std::string>& a) {
    return a[0] == "cleanup" || (a[0] == "user" && a.size() > 1 && a[1] == "delete");
}

}  // namespace

control::CommandResult run_directly(const std::filesystem::path& data_dir, const Installation& inst,
                                    const std::vector<std::string>& args,
                                    const std::function<void(std::string_view)>& write_out,
                                    const std::string& input) {
    // Declared first so that it is destroyed last: the lock is still held while the board below is
    // taken down, on the early returns too.
    DirectoryLock lock(data_dir, 10);
    if (!lock.held())
        return {1, "", data_dir.string() + ": busy: another command or server uses it\n"};
    warn_of_files_open_to_others(data_dir);
    if (args[0] == "restore") return restore_command(data_dir, args, write_out);  // board closed
    auto loaded = config::load(data_dir);
    if (!loaded) return {1, "", loaded.error() + "\n"};
    const config::Settings& settings = *loaded;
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
    // Output already gathered goes first, then drain passes on what is left while the board is
    // still open. Clearing r.out keeps the caller from getting the same text twice.
    if (!r.out.empty()) write_out(r.out);
    r.out.clear();
    control::drain(r, write_out);
    board.shutdown();
    return r;
}

int serve(const std::filesystem::path& data_dir, const Installation& inst,
          const std::vector<std::string>& args) {
    auto loaded = config::load(data_dir);
    if (!loaded) {
        log_event("%s", loaded.error().c_str());
        return 1;
    }
    // The options change this copy, so board.toml keeps its own values.
    config::Settings settings = *loaded;
    double scale = 1.0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--no-ssh") {
            settings.ssh_enabled = false;
            continue;
        }
        if (opt == "--no-web") {
            settings.web_enabled = false;
            continue;
        }
        // The two flags have gone on to the next argument before this point, so whatever arrives
        // here takes a value. An unknown option in last place is therefore reported as lacking
        // one.
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "quendril-board: %s needs a value\n", opt.c_str());
            return 2;
        }
        const std::string& v = args[++i];
        // A number takes the bounds board.toml has for the same setting.
        auto number = [&](long low, long high, int& out) {
            long n = 0;
            if (!parse_int(v, low, high, n)) {
                std::fprintf(stderr, "quendril-board: %s must be a whole number from %ld to %ld\n",
                             opt.c_str(), low, high);
                return false;
            }
            out = static_cast<int>(n);
            return true;
        };
        if (opt == "--host") {
            settings.address = v;
        } else if (opt == "--port") {
            if (!number(config::MIN_PORT, config::MAX_PORT, settings.port)) return 2;
        } else if (opt == "--ssh-port") {
            if (!number(config::MIN_PORT, config::MAX_PORT, settings.ssh_port)) return 2;
        } else if (opt == "--web-port") {
            if (!number(config::MIN_PORT, config::MAX_PORT, settings.web_port)) return 2;
        } else if (opt == "--lines") {
            if (!number(config::MIN_LINES, config::MAX_LINES, settings.lines)) return 2;
        } else if (opt == "--time-scale") {
            char* end = nullptr;
            scale = std::strtod(v.c_str(), &end);
            // Refuses empty text, trailing characters such as "10x", and values above a million.
            // Writing !(scale > 0) rather than scale <= 0 also turns away NaN, for which every
            // ordered comparison is false.
            if (end == v.c_str() || *end != '\0' || !(scale > 0) || scale > 1e6) {
                std::fprintf(stderr, "quendril-board: --time-scale takes a number above 0\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "quendril-board: bad option %s %s\n", opt.c_str(), v.c_str());
            return 2;
        }
    }
    // libssh's global state, let go once every SSH session is.
    struct SshLibrary {
        SshLibrary() { ssh_init(); }
        ~SshLibrary() { ssh_finalize(); }
    } ssh_library;
    DirectoryLock lock(data_dir, 0);
    if (!lock.held()) {
        std::fprintf(stderr, "quendril-board: %s is served already\n", data_dir.c_str());
        return 1;
    }
    warn_of_files_open_to_others(data_dir);
    events::RealClock clock(scale);
    // Board needs its deliver callback before the Server exists, and the Server needs the Board.
    // The callback holds this pointer by reference and drops bytes until it is set after the
    // server is built.
    server::Server* server_ptr = nullptr;
    BoardConfig bc;
    bc.data_dir = data_dir;
    bc.install_dir = inst.files;
    bc.lines = settings.lines;
    bc.clock = &clock;
    bc.deliver = [&server_ptr](int channel, std::string_view bytes) {
        if (server_ptr != nullptr) server_ptr->deliver(channel, bytes);
    };
    Board board(bc);
    Status started = board.open();
    // Callers wait for every commit: checkpoints run on a thread of their own.
    // QUENDRIL_INLINE_CHECKPOINTS=1 keeps SQLite's own, to compare the two.
    const char* inline_checkpoints = std::getenv("QUENDRIL_INLINE_CHECKPOINTS");
    if (started && !(inline_checkpoints && std::string(inline_checkpoints) == "1")) {
        try {
            board.store().checkpoint_in_background();
        } catch (const records::Error& error) {
            // Turns the exception into a failed Status, so that it takes the same log-and-return
            // path as the other start-up steps.
            started = failure(error.what());
        }
    }
    // Modules load only on a board that opened; otherwise the first error is kept for the log.
    if (started) started = board.load_modules_from_definitions(inst.libraries);
    if (!started) {
        log_event("%s", started.error().c_str());
        return 1;
    }
    server::Server server(board, settings, data_dir);
    server_ptr = &server;
    if (Status served = server.run(); !served) {
        board.shutdown();
        log_event("%s", served.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace board::cli

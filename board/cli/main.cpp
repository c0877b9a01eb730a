// quendril-board: the board's program. `serve` runs the telnet board; the
// other commands manage users, run the daily cleanup and read the audit trail,
// through the running server's control socket or, with no server, directly.
#include "accounts/passwords.h"
#include "cli/control_client.h"
#include "cli/direct.h"
#include "cli/file_modes.h"
#include "cli/installation.h"
#include "control/commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const USAGE = R"(usage: quendril-board COMMAND [--data DIR]
  serve [--host ADDR] [--port N] [--lines N] [--time-scale X]
  user add USERID [--password-stdin] [--credits N] [--days N] [--keys K1,K2]
  user show USERID
  user set USERID [--password-stdin] [--credits N] [--days N] [--keys K1,K2]
  user delete USERID
  cleanup | audit [--tail N] | who | broadcast TEXT
  records dump FILE | records load FILE
  backup DEST | restore SRC [--yes] | reload
The data directory is --data DIR, else $QUENDRIL_DATA, else ./var.
)";

int usage_error(const std::string& why) {
    std::fprintf(stderr, "quendril-board: %s\n%s", why.c_str(), USAGE);
    return 2;
}

// Reads a password: one line from standard input, or typed on the terminal
// without echo. Empty when there is none.
std::string read_password(bool from_stdin, bool& ok) {
    ok = true;
    std::string pw;
    if (from_stdin) {
        if (!std::getline(std::cin, pw)) ok = false;
        if (!pw.empty() && pw.back() == '\r') pw.pop_back();
        return pw;
    }
    if (!isatty(STDIN_FILENO)) return {};
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    std::fprintf(stderr, "Password: ");
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::getline(std::cin, pw);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return pw;
}

}  // namespace

int main(int argc, char** argv) {
    board::cli::create_files_for_owner_only();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data_dir;
    if (const char* env = std::getenv("QUENDRIL_DATA")) data_dir = env;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data") {
            if (i + 1 >= args.size()) return usage_error("--data needs a directory");
            data_dir = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    if (data_dir.empty()) data_dir = "./var";
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        std::fputs(USAGE, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const auto inst = board::cli::find_installation();
    if (board::Status prepared = board::cli::prepare_data_directory(data_dir, inst); !prepared) {
        std::fprintf(stderr, "quendril-board: %s\n", prepared.error().c_str());
        return 1;
    }
    if (args[0] == "serve") return board::cli::serve(data_dir, inst, args);

    // A password never travels: it is hashed here and only the hash goes on.
    if (args[0] == "user" && args.size() >= 2 && (args[1] == "add" || args[1] == "set")) {
        bool from_stdin = false;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--password-stdin") {
                from_stdin = true;
                args.erase(args.begin() + static_cast<long>(i));
                break;
            }
        }
        if (from_stdin || args[1] == "add") {
            bool ok = true;
            std::string pw = read_password(from_stdin, ok);
            if (!ok) return usage_error("no password on standard input");
            if (!pw.empty()) {
                // Refused whole rather than cut: a cut password is not the one typed.
                if (std::string why = board::accounts::check_new_password(pw); !why.empty()) {
                    std::fprintf(stderr, "quendril-board: password refused: %s\n", why.c_str());
                    return 1;
                }
                std::string hash = board::accounts::hash_password(pw);
                if (hash.empty()) {
                    std::fprintf(stderr, "quendril-board: cannot hash the password\n");
                    return 1;
                }
                args.push_back("--password-hash");
                args.push_back(hash);
            }
        }
    }
    // A folder named on this command line is this command line's, not the server's.
    if ((args[0] == "backup" || args[0] == "restore") && args.size() >= 2 && !args[1].empty() &&
        args[1][0] != '-')
        args[1] = std::filesystem::absolute(args[1]).lexically_normal().string();
    // Standard output goes out as it comes: a dump is never held whole.
    const auto write_out = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    board::control::CommandResult r;
    if (board::cli::send_to_server(data_dir, args, write_out, r)) {
        // Carried out by the running server.
    } else {
        r = board::cli::run_directly(data_dir, inst, args, write_out);
    }
    std::fputs(r.err.empty() ? "" : ("quendril-board: " + r.err).c_str(), stderr);
    return r.status;
}

// quendril-board: the board's program. `serve` runs the board (telnet, SSH, the web); the
// other commands manage users, run the daily cleanup and read the audit trail,
// through the running server's control socket or, with no server, directly.
// Every command line is checked against the command table first.
#include "accounts/passwords.h"
#include "cli/audit_follow.h"
#include "cli/cleanup_preview.h"
#include "cli/command_table.h"
#include "cli/direct.h"
#include "cli/file_modes.h"
#include "cli/init.h"
#include "cli/installation.h"
#include "cli/load_backup.h"
#include "cli/route.h"
#include "cli/serve.h"
#include "cli/ssh_key_file.h"
#include "cli/terminal.h"
#include "core/exit_status.h"
#include "core/version.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using board::cli::Parsed;

int refuse(const std::string& why, int status = board::EXIT_USAGE) {
    std::fprintf(stderr, "quendril-board: %s\n", why.c_str());
    return status;
}

bool is_help(const std::string& word) {
    return word == "--help" || word == "-h";
}

// The words run_command takes: the command's, its arguments, and the options
// that go on (the command line's own, like --yes, stay here).
std::vector<std::string> command_words(const Parsed& p) {
    std::vector<std::string> words(p.command->words.begin(), p.command->words.end());
    words.insert(words.end(), p.positionals.begin(), p.positionals.end());
    for (const board::cli::OptionSpec& o : p.command->options) {
        if (o.local || !p.has(o.name)) continue;
        words.emplace_back(o.name);
        if (o.kind != board::cli::Kind::Flag) words.push_back(p.value(o.name));
    }
    return words;
}

int run(const std::string& data_dir, const Parsed& p) {
    namespace cli = board::cli;
    const auto inst = cli::find_installation();
    const std::string name = p.command->name();
    if (name == "init") return cli::init_board(data_dir, inst, p);
    // A restore may make a board where there was none; it checks its source itself.
    if (!p.command->creates_board && name != "restore")
        if (board::Status here = cli::board_here(data_dir); !here)
            return refuse(here.error(), board::EXIT_FAILED);
    if (name == "restore") {
        std::error_code ec;  // owner only, as the process's umask makes everything
        std::filesystem::create_directories(data_dir, ec);
        if (ec) return refuse(data_dir + ": " + ec.message(), board::EXIT_FAILED);
    } else if (name != "reload") {
        // A reload leaves board.toml to the server, which refuses a faulty
        // one and puts the refusal in the audit trail.
        if (board::Status prepared = cli::prepare_data_directory(data_dir, inst); !prepared)
            return refuse(prepared.error(), board::EXIT_FAILED);
    }
    if (name == "serve") return cli::serve(data_dir, inst, p);
    std::vector<std::string> args = command_words(p);
    if (name == "audit" && p.has("--follow")) return cli::follow_audit(data_dir, args);

    std::string input;
    if (name == "user add" || (name == "user set" && p.has("--password-stdin"))) {
        // A password never travels: it is hashed here and only the hash goes on.
        auto pw = cli::read_new_password(p.has("--password-stdin"), name == "user add");
        if (!pw) return refuse(name + ": " + pw.error(), board::EXIT_FAILED);
        if (!pw->empty()) {
            std::string hash = board::accounts::hash_password(*pw);
            if (hash.empty()) return refuse("cannot hash the password", board::EXIT_FAILED);
            args.push_back("--password-hash");
            args.push_back(hash);
        }
    }
    if (name == "user set" && p.has("--ssh-key-file")) {
        if (board::Status read = cli::read_ssh_key_file(args); !read)
            return refuse(name + ": " + read.error(), board::EXIT_FAILED);
    }
    if (name == "user delete") {
        const auto asked = cli::confirm(
            name, "This deletes " + p.positionals[0] + " and what the modules keep of them.",
            p.has("--yes"));
        if (asked.status != 0) return refuse(asked.why, asked.status);
    } else if (name == "cleanup") {
        const std::string preview = cli::cleanup_preview(data_dir, inst);
        if (p.has("--yes")) std::fprintf(stderr, "quendril-board: %s\n", preview.c_str());
        const auto asked = cli::confirm(name, preview, p.has("--yes"));
        if (asked.status != 0) return refuse(asked.why, asked.status);
    } else if (name == "restore") {
        const auto asked =
            cli::confirm(name,
                         "This replaces the files of " + data_dir + " with " + p.positionals[0] +
                             "'s (they are kept in a replaced- folder).",
                         p.has("--yes"));
        if (asked.status != 0) return refuse(asked.why, asked.status);
    } else if (name == "records load") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        input = all.str();
        const auto guarded = cli::guard_records_load(data_dir, inst, p, input);
        if (guarded.status != 0) return refuse(guarded.why, guarded.status);
    }
    // A folder named on this command line is this command line's, not the server's.
    if ((args[0] == "backup" || args[0] == "restore") && args.size() >= 2 && !args[1].empty() &&
        args[1][0] != '-')
        args[1] = std::filesystem::absolute(args[1]).lexically_normal().string();
    // Standard output goes out as it comes: a dump is never held whole.
    const auto write_out = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    board::control::CommandResult r = cli::run_anywhere(data_dir, inst, args, write_out, input);
    std::fputs(r.err.empty() ? "" : ("quendril-board: " + r.err).c_str(), stderr);
    return r.status;
}

}  // namespace

int main(int argc, char** argv) {
    namespace cli = board::cli;
    cli::create_files_for_owner_only();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data_dir;
    if (const char* env = std::getenv(cli::DATA_DIR_VARIABLE)) data_dir = env;
    if (!cli::take_data_dir(args, data_dir)) return refuse("--data needs a value (DIR)");
    if (data_dir.empty()) data_dir = cli::DEFAULT_DATA_DIR;
    if (args.empty()) {
        std::fputs(cli::command_list().c_str(), stderr);
        return board::EXIT_USAGE;
    }
    if (args[0] == "--version") {
        if (args.size() > 1) return refuse("--version: unexpected argument " + args[1]);
        std::printf("quendril-board %.*s\n", static_cast<int>(board::VERSION.size()),
                    board::VERSION.data());
        return board::EXIT_DONE;
    }
    // `help` and `help COMMAND` read as `--help` and `COMMAND --help`.
    bool help = is_help(args[0]) || args[0] == "help";
    if (help) args.erase(args.begin());
    if (args.empty()) {
        std::fputs(cli::command_list().c_str(), stdout);
        return board::EXIT_DONE;
    }
    std::size_t taken = 0;
    const cli::CommandSpec* command = cli::find_command(args, taken);
    if (command == nullptr) {
        const std::string group = cli::group_list(args[0]);
        if (group.empty()) {
            if (const std::string near = cli::nearest_command_word("", args[0]); !near.empty())
                return refuse("unknown command " + args[0] + ": did you mean " + near + "?");
            return refuse("unknown command " + args[0] + " (quendril-board --help lists them)");
        }
        if (args.size() == 1 || is_help(args[1]) || help) {
            std::fputs(("usage:\n" + group).c_str(), help || args.size() > 1 ? stdout : stderr);
            return help || args.size() > 1 ? board::EXIT_DONE : board::EXIT_USAGE;
        }
        if (const std::string near = cli::nearest_command_word(args[0], args[1]); !near.empty())
            return refuse(args[0] + ": unknown command " + args[1] + ": did you mean " + near +
                          "?");
        return refuse(args[0] + ": unknown command " + args[1] + " (quendril-board " + args[0] +
                      " --help lists them)");
    }
    if (help) {
        std::fputs(cli::help_text(*command).c_str(), stdout);
        return board::EXIT_DONE;
    }
    auto parsed = cli::parse_options(
        *command, std::vector<std::string>(args.begin() + static_cast<long>(taken), args.end()));
    if (!parsed) return refuse(parsed.error());
    if (parsed->help) {
        std::fputs(cli::help_text(*command).c_str(), stdout);
        return board::EXIT_DONE;
    }
    // For the check of the documents' example commands: the line went through the same
    // parser and table as any other, and nothing more is done.
    if (std::getenv("QUENDRIL_PARSE_ONLY") != nullptr) {
        std::fprintf(stderr, "quendril-board: QUENDRIL_PARSE_ONLY: %s parses; nothing was run\n",
                     command->name().c_str());
        return 0;
    }
    return run(data_dir, *parsed);
}

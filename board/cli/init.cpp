/*
 * Makes a new board in a directory, and tells whether a directory already holds one. init_board
 * settles what it can refuse by itself (an existing board, a bad user id, a missing password),
 * then prepares the directory, runs one command directly on it and loads or makes the SSH host
 * key. The steps build on each other, so a failing one ends the run with a line on standard error
 * and a nonzero status.
 */
#include "cli/init.h"

#include "accounts/passwords.h"
#include "accounts/user_ids.h"
#include "cli/direct.h"
#include "cli/terminal.h"
#include "ssh/host_key.h"

#include <cstdio>

namespace board::cli {

namespace fs = std::filesystem;

bool holds_board(const fs::path& dir) {
    std::error_code ec;
    // Either file is enough. The error_code overload answers false on an error instead of
    // throwing, so a path that cannot be examined reads as no board.
    return fs::exists(dir / "board.toml", ec) || fs::exists(dir / "board.db", ec);
}

Status board_here(const fs::path& dir) {
    if (holds_board(dir)) return {};
    return failure(dir.string() + ": no board here (quendril-board --data " + dir.string() +
                   " init makes one)");
}

int init_board(const fs::path& dir, const Installation& inst, const Parsed& p) {
    const auto fail = [](std::string why, int status) {
        // Command errors can end in newlines, and the format below adds its own.
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        std::fprintf(stderr, "quendril-board: init: %s\n", why.c_str());
        return status;
    };
    if (holds_board(dir)) return fail(dir.string() + " holds a board already; nothing changed", 1);
    // Everything that can be refused is asked before anything is made.
    const std::string sysop = p.value("--sysop");
    // Stays empty unless --sysop was given and its password hashed; the choice of the first
    // command relies on that.
    std::string hash;
    if (p.has("--sysop")) {
        if (std::string why = accounts::check_user_id(sysop); !why.empty()) return fail(why, 2);
        auto pw = read_new_password(p.has("--password-stdin"), true);
        if (!pw) return fail(pw.error(), 1);
        if (pw->empty())
            return fail("--sysop needs a password: typed at a terminal, or --password-stdin", 2);
        hash = accounts::hash_password(*pw);
        if (hash.empty()) return fail("cannot hash the password", 1);
    } else if (p.has("--password-stdin")) {
        return fail("--password-stdin goes with --sysop", 2);
    }
    if (Status made = prepare_data_directory(dir, inst); !made) return fail(made.error(), 1);
    // Opening the board once writes board.db; adding the sysop does it too.
    const std::vector<std::string> first =
        hash.empty() ? std::vector<std::string>{"who"}
                     : std::vector<std::string>{
                           "user", "add", sysop, "--keys", SYSOP_KEYS, "--password-hash", hash};
    // The command's output is dropped; its status and error text decide whether the board opened.
    control::CommandResult r = run_directly(dir, inst, first, [](std::string_view) {});
    if (r.status != 0) return fail(r.err.empty() ? "cannot open the new board" : r.err, r.status);
    auto host_key = ssh::load_or_make_host_key(dir);
    if (!host_key) return fail(host_key.error(), 1);
    std::printf("A new board in %s\n", dir.c_str());
    std::printf("SSH host key %s\n", host_key->fingerprint.c_str());
    if (!sysop.empty()) std::printf("Sysop %s (keys %s)\n", sysop.c_str(), SYSOP_KEYS);
    std::printf("Serve it with: quendril-board --data %s serve\n", dir.c_str());
    return 0;
}

}  // namespace board::cli

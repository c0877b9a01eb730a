// What the command line asks of a sysop at a terminal: a password typed
// without echo, and a yes before a command that destroys much.
#pragma once

#include "core/result.h"

#include <string>

namespace board::cli {

// The password for `who` ("init", "user add"): typed at a terminal after
// `Password: ` with echo off (and again after `Again: ` when `twice`), else
// one line of standard input when `from_stdin`. Empty when there is neither
// (no terminal, no --password-stdin). Refused (with one line) when the two
// differ, standard input holds no line, or sign-up would refuse it.
Result<std::string> read_new_password(bool from_stdin, bool twice);

// Asks `what` followed by "Type yes to go on: " at the terminal. A refusal
// with status 2 when no one is at a terminal and `yes` was not given, status
// 1 when the answer is not yes. `command` names the command in the refusal.
struct Refusal {
    int status = 0;  // 0: go on
    std::string why;
};
Refusal confirm(const std::string& command, const std::string& what, bool yes);

}  // namespace board::cli

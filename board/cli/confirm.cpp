/*
 * Tries the flag first, then the terminal, and writes the question to standard error so that it
 * stays out of redirected output.
 */
#include "cli/confirm.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace board::cli {

bool confirmed(const std::string& question, bool yes, std::string& why) {
    if (yes) return true;
    if (!isatty(STDIN_FILENO)) {
        why = "standard input is not a terminal: give --yes to go ahead";
        return false;
    }
    std::fprintf(stderr, "%s\nType yes to go ahead: ", question.c_str());
    std::string answer;
    // The match is exact: "Yes", "y" and end of input all refuse.
    if (!std::getline(std::cin, answer) || answer != "yes") {
        why = "not confirmed: nothing was changed";
        return false;
    }
    return true;
}

}  // namespace board::cli

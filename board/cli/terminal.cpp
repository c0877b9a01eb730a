#include "cli/terminal.h"

#include "accounts/passwords.h"
#include "core/exit_status.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace board::cli {

namespace {

// One line from `fd`, without its end; false at the end of input.
bool read_line(int fd, std::string& line) {
    line.clear();
    char c = 0;
    ssize_t n = 0;
    while ((n = read(fd, &c, 1)) == 1 && c != '\n')
        line += c;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return n == 1 || !line.empty();
}

// Shows `prompt` and reads a line typed on the terminal at standard input
// with echo off.
std::string typed_quietly(const char* prompt) {
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Echo goes off before the prompt shows: what is typed once it is seen
    // must never appear.
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    std::string line;
    read_line(STDIN_FILENO, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return line;
}

}  // namespace

Result<std::string> read_new_password(bool from_stdin, bool twice) {
    std::string pw;
    if (isatty(STDIN_FILENO)) {
        pw = typed_quietly("Password: ");
        if (twice && typed_quietly("Again: ") != pw) return failure("the passwords differ");
    } else if (from_stdin) {
        if (!std::getline(std::cin, pw)) return failure("no password on standard input");
        if (!pw.empty() && pw.back() == '\r') pw.pop_back();
    } else {
        return std::string();
    }
    // Refused whole rather than cut: a cut password is not the one typed.
    if (std::string why = accounts::check_new_password(pw); !why.empty())
        return failure("password refused: " + why);
    return pw;
}

Refusal confirm(const std::string& command, const std::string& what, bool yes) {
    if (yes) return {};
    // The answer comes from the terminal itself: standard input may hold a dump.
    const int tty = isatty(STDERR_FILENO) ? open("/dev/tty", O_RDWR | O_CLOEXEC) : -1;
    if (tty < 0)
        return {EXIT_USAGE, command + ": " + what + " --yes is needed to go on without a terminal"};
    const std::string question = what + " Type yes to go on: ";
    std::string answer;
    const bool answered =
        write(tty, question.data(), question.size()) >= 0 && read_line(tty, answer);
    close(tty);
    if (!answered || answer != "yes")
        return {EXIT_FAILED, command + ": not confirmed; nothing was done"};
    return {};
}

}  // namespace board::cli

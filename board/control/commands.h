// The sysop's commands that work on a board: users, the daily cleanup, the
// audit trail, who is on line, broadcasts. The same code serves the command
// line directly and the server's control socket.
#pragma once

#include <string>
#include <vector>

namespace board {
class Board;
}

namespace board::control {

struct CommandResult {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // one line each for standard error
};

// What only a running server can do.
class LiveBoard {
  public:
    virtual ~LiveBoard() = default;
    virtual void broadcast(const std::string& text) = 0;
    virtual std::string who() const = 0;
};

// `args` as typed after the program's name, e.g. {"user", "show", "Alice"}.
// A password arrives already hashed, as `--password-hash HASH`.
// `input` is what `records load` reads (standard input, read in full before
// the command takes the data directory).
CommandResult run_command(Board& board, LiveBoard* live, const std::vector<std::string>& args,
                          const std::string& input = {});

// Hex encoding for the control socket's lines.
std::string to_hex(const std::string& bytes);
bool from_hex(const std::string& hex, std::string& bytes);

}  // namespace board::control

// The sysop's commands that work on a board: users, the daily cleanup, the
// audit trail, who is on line, broadcasts. The same code serves the command
// line directly and the server's control socket.
#pragma once

#include "core/result.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace board {
class Board;
}

namespace board::control {

// Standard output that comes in pieces (a record dump), read one at a time
// by whoever sends it on.
class PiecedOutput {
  public:
    virtual ~PiecedOutput() = default;
    // Appends the next piece to `out`: true while more may follow, false after
    // the last one; a failure ends the output and fails the command.
    virtual Result<bool> next(std::string& out) = 0;
    // True when the pieces are read without the board (through a connection
    // of their own): a server then reads them on a thread of its own.
    virtual bool stands_apart() const { return false; }
};

struct CommandResult {
    CommandResult() = default;
    CommandResult(int s, std::string o, std::string e, std::unique_ptr<PiecedOutput> m = nullptr)
        : status(s), out(std::move(o)), err(std::move(e)), more(std::move(m)) {}

    int status = 0;
    std::string out;  // for standard output
    std::string err;  // one line each for standard error
    // When set, standard output goes on with these pieces after `out`, and
    // the command's status and `err` hold only once they are all read.
    std::unique_ptr<PiecedOutput> more;
};

// Reads the pieces of `r.more` (when set) into `write` one at a time, then
// drops it; a failed piece sets the status and adds its reason to `r.err`.
void drain(CommandResult& r, const std::function<void(std::string_view)>& write);

// What only a running server can do.
class LiveBoard {
  public:
    virtual ~LiveBoard() = default;
    virtual void broadcast(const std::string& text) = 0;
    virtual std::string who() const = 0;
    // Any thread: `who` as the board last published it, without its thread.
    virtual std::string published_who() const = 0;
    // Reads board.toml and the message sources again (`reload`).
    virtual CommandResult reload() { return {1, "", "this board cannot reload\n"}; }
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

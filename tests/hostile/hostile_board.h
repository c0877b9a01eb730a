// The board of one hostile case: made by `init`, with ASan's quarantine kept
// small (it would count as memory the board holds).
#pragma once

#include "board_process.h"

#include <string>

namespace hostile {

using CommandOutput = testing_support::CommandResult;

class HostileBoard : public testing_support::BoardProcess {
  public:
    HostileBoard();  // throws when `init` fails
    // Starts `serve --lines LINES`; false with the server's output in `error`.
    bool start(int lines, std::string& error) {
        return BoardProcess::start({"--lines", std::to_string(lines)}, error);
    }
};

}  // namespace hostile

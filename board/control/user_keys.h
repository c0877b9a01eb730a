// `user set USERID --ssh-key-file FILE | --ssh-keys-clear`, the board's side:
// the keys arrive as "TYPE BASE64" lines (the command line read the file).
#pragma once

#include "core/result.h"

#include <string>

namespace board {
class Board;
}

namespace board::control {

// Inside a call: clears the user's keys when `clear`, then adds `key_lines`;
// the audit trail says what changed.
Status set_user_keys(Board& board, const std::string& user_id, const std::string& key_lines,
                     bool clear);

}  // namespace board::control

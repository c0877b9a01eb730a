// The manual pages of quendril-board, written from the tables the program
// itself reads: its commands and their options, its exit statuses, the
// settings of board.toml. Each is roff for man(7).
#pragma once

#include <string>

namespace board::manual {

// quendril-board(1): the program, every command, the data directory, exit
// statuses, files and signals.
std::string command_page();
// quendril-board.toml(5): every setting of board.toml.
std::string settings_page();

}  // namespace board::manual

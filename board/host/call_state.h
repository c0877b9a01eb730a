// The host data of the call in progress: what current_channel and the other
// host variables point at while a module routine runs.
#pragma once

#include <string>

namespace board {

class Board;

void bind_host_data(Board& board);
// Sets the host data for a call on `channel` (-1: no channel) into `module`,
// with an empty prepared output and the board's own message selection.
void begin_host_call(Board& board, int channel, int module);
void end_host_call();
void reset_host_data();

// The call's prepared output, for the output services.
std::string& prepared_output();
std::string& prepared_other_output();

// Splits an input line into the words modules see.
void set_input_line(const std::string& line);

}  // namespace board

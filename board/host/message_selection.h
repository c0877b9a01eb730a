// The message files modules open, and which one is current in a call.
#pragma once

#include "quendril_host.h"

#include <string>

namespace board::messages {
class MessageTable;
}

namespace board {

void reset_message_selection();
std::string format_selected_message(int message, const HostArg* args, std::size_t count);
void close_all_message_files();
// The table of the selected message file, or null.
const messages::MessageTable* selected_message_table();

}  // namespace board

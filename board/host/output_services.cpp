// Output services: the prepared output of a call and where it goes.
#include "host/board.h"
#include "host/call_state.h"
#include "host/message_selection.h"

void append_text(const char* text) {
    if (text != nullptr) board::prepared_output() += text;
}

void send_output(int16_t channel) {
    board::Board* b = board::Board::active();
    std::string& out = board::prepared_output();
    if (b != nullptr) b->hold_output(channel, out);
    out.clear();
}

void format_message_args(int message, const HostArg* args, std::size_t count) {
    board::prepared_output() += board::format_selected_message(message, args, count);
}

void format_message_other_args(int message, const HostArg* args, std::size_t count) {
    board::prepared_other_output() += board::format_selected_message(message, args, count);
}

void inject_other() {
    board::Board* b = board::Board::active();
    std::string& out = board::prepared_other_output();
    if (b != nullptr) b->hold_output(other_channel, out);
    out.clear();
}

// Full-screen forms of the board's callers.
#include "host/board.h"

namespace board {

bool Board::in_form(int channel) const {
    return channels_.at(channel).form != nullptr;
}
void Board::form_input(int, std::string_view) {}
void Board::form_hangup(int channel) {
    channels_.at(channel).form.reset();
}
void Board::form_resize(int channel, int width, int height) {
    channels_.at(channel).width = width;
    channels_.at(channel).height = height;
}
void Board::form_tick(int) {}

}  // namespace board

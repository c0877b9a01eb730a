#include "lines/transport_echo.h"

#include "lines/cp437.h"

#include <utility>

namespace board::lines {

ReadMode read_mode_of(const LineAssembler& line, bool utf8, const Utf8Input& input) {
    ReadMode mode;
    mode.echo = line.echo();
    mode.max_length = line.max_length();
    mode.typed = line.partial().size();
    mode.after_cr = line.after_cr();
    mode.utf8 = utf8;
    mode.utf8_input = input;
    return mode;
}

void TransportEcho::board_took(std::optional<ReadMode> mode) {
    if (!handed_.empty()) {
        handed_bytes_ -= handed_.front();
        handed_.pop_front();
    }
    if (!handed_.empty()) return;
    live_ = mode.has_value();
    if (!mode) return;
    line_ = LineAssembler(mode->max_length);
    line_.set_echo(mode->echo);
    line_.take_up(mode->typed, mode->after_cr);
    utf8_ = mode->utf8;
    utf8_input_ = mode->utf8_input;
}

TransportEcho::Made TransportEcho::echo(std::string_view typed, bool echoes) {
    // A transport that reads on regardless (SSH) echoes no further ahead.
    if (!handed_.empty() && handed_bytes_ >= read_ahead) live_ = false;
    handed_.push_back(typed.size());
    handed_bytes_ += typed.size();
    Made made;
    made.mark.writes_seen = writes_seen_;
    if (!live_) return made;
    // A byte at a time, so that the line end is found among the bytes as
    // they came, whatever the character set makes of them.
    std::size_t at = 0;
    while (at < typed.size() && live_) {
        const std::string_view byte = typed.substr(at++, 1);
        line_.feed(utf8_ ? utf8_input_.to_cp437(byte) : std::string(byte));
        if (line_.next_line()) live_ = false;  // the board decides how what follows is read
    }
    std::string text = line_.take_echo();
    if (!echoes) return made;
    made.mark.bytes = at;
    made.text = utf8_ ? cp437_to_utf8(text) : std::move(text);
    return made;
}

bool TransportEcho::may_read() const {
    return handed_.empty() || (live_ && handed_bytes_ < read_ahead);
}

}  // namespace board::lines

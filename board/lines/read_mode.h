// How the board reads what a caller types next, as it hands it to the
// transport with each "read on", so that the transport can echo a line being
// typed on its own thread while the board's is busy; and what the transport
// tells the board it echoed of the bytes it hands over.
#pragma once

#include "lines/line_assembler.h"
#include "lines/utf8_input.h"

#include <cstddef>
#include <cstdint>

namespace board::lines {

// A line being typed (raw input, for forms and the menu, has none: nothing
// is echoed on the transport's side then).
struct ReadMode {
    Echo echo = Echo::on;
    std::size_t max_length = LineAssembler::default_max_length;
    std::size_t typed = 0;  // the length of the partial line so far
    bool after_cr = false;  // the last line ended with a CR
    bool utf8 = false;      // the caller's character set: UTF-8, else CP437
    Utf8Input utf8_input;   // the board's decoder: a character may be split across reads
};

// What the transport echoed of one hand-over of typed bytes.
struct TypedEcho {
    std::size_t bytes = 0;          // its leading bytes, echoed as the board would
    std::uint64_t writes_seen = 0;  // the line's writes the transport had taken by then
};

}  // namespace board::lines

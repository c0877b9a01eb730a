// Measuring and cutting template text that holds ANSI escape sequences: an
// escape takes no column on the screen, every other printable byte takes one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace board::forms {

// Length of the escape sequence starting at `at` (text[at] is ESC): ESC [
// parameters and a final byte, or ESC and one byte. A sequence cut off by the
// end of the text runs to the end.
std::size_t escape_length(std::string_view text, std::size_t at);

// Columns the text takes on the screen.
int visible_width(std::string_view text);

// The text cut to at most `columns` visible columns; escapes inside the part
// kept are kept.
std::string clip_visible(std::string_view text, int columns);

}  // namespace board::forms

// Text made safe for a manual page: what groff would read as a request, an
// escape or a hyphen is written so that it prints as typed.
#pragma once

#include <string>
#include <string_view>

namespace board::manual {

// One line of running text: backslashes, hyphens (as \-, which prints and
// pastes as the '-' an option needs) and characters beyond ASCII escaped, a
// leading '.' or '\'' kept from starting a request, `words in backquotes`
// set in bold.
std::string roff_line(std::string_view text);
// Text of several lines, escaped line by line; a blank line starts a new
// paragraph (.PP).
std::string roff_text(std::string_view text);
// One argument of a macro (.SS, .TP's tag, ...): escaped and in quotes.
std::string roff_argument(std::string_view text);
// Lines set as they are, not filled: a command line, an example.
std::string roff_verbatim(std::string_view text);

}  // namespace board::manual

// The rules an entry must keep, shared by the source compiler and the loader
// of compiled files, so both refuse the same things.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "messages/entry.h"

namespace board::messages {

// NAME: an upper-case letter, then upper-case letters and digits.
bool valid_name(std::string_view name);

// A B entry's value: YES or NO in any letter case, blanks around ignored.
std::optional<bool> parse_yes_no(std::string_view text);

// What is wrong with the entry's number, name or value for its type; empty
// when nothing is.
std::string entry_problem(const Entry& entry);

}  // namespace board::messages

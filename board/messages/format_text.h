// The board's printf-like formatter for sysop-chosen texts. Arguments carry
// their kinds (HostArg), so no format can make it read past an argument, past
// the format, or write anything but the output.
//
// Directives: %s %d %i %u %ld %lu %c and %%, with flags "-+ 0#" ('#' has no
// effect), a width and a precision (digits only; both capped at
// MAX_FORMAT_WIDTH). Each directive takes the next argument and prints it by
// the argument's kind, whatever the directive's letter: a number for Int and
// Uint, the text for Text, the byte for Char (a zero byte too). A missing
// argument or a null text prints nothing. Every other directive (%x, %n, %*d,
// %1$s, %lld, a lone % ...) is printed as it stands and takes no argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quendril_api.h"

namespace board::messages {

constexpr std::size_t MAX_FORMAT_WIDTH = 1000;

std::string format_text(std::string_view format, const HostArg* args, std::size_t count);

// Appends the formatted text to `out`, which never grows beyond `max_size`
// bytes. Returns false when the output was cut short.
bool format_append(std::string& out, std::size_t max_size, std::string_view format,
                   const HostArg* args, std::size_t count);

// A directive that takes an argument: where its '%' is and its conversion
// letter ('s' 'd' 'i' 'u' 'c'; "%ld" and "%lu" give 'd' and 'u').
struct Conversion {
    std::size_t at;
    char letter;
};
// Those of `format`, in the order they take the arguments.
std::vector<Conversion> conversions(std::string_view format);

// Writes the formatted text into buffer[0, capacity), cut to leave room for a
// terminating zero byte (nothing is written when capacity is 0). Returns the
// number of bytes before the terminator.
std::size_t format_into(char* buffer, std::size_t capacity, std::string_view format,
                        const HostArg* args, std::size_t count);

}  // namespace board::messages

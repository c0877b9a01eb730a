// Decimal numbers as the board reads them, for the form bounds check and for
// text_to_long alike: blanks, an optional sign, decimal digits.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace board::forms {

struct NumberScan {
    long value = 0;           // past the range of long it saturates at +-LONG_MAX
    bool has_digits = false;  // at least one digit was read
    bool overflow = false;    // the digits do not fit a long
    std::size_t end = 0;      // index just past the last digit (or the sign)
};

// Reads leading blanks, an optional sign and the digits that follow; anything
// else stops the number.
NumberScan scan_number(std::string_view text);

// The whole text is one number (blanks around it allowed) within long's range.
std::optional<long> parse_number(std::string_view text);

}  // namespace board::forms

// A text's printf directives against the arguments its description names.
// The description lists them after a colon, in order, separated by commas;
// one marked "(number)" is passed as a number, every other as a text:
//   Status while entries cost: price (number), unit (CREDITS or DAYS)
// "(no arguments)" names none. A description that does neither is not
// checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board::messages {

enum class ArgumentKind { Text, Number };

// The arguments a description names; none when it names no list.
std::optional<std::vector<ArgumentKind>> described_arguments(std::string_view description);

struct ArgumentProblem {
    std::size_t at;   // the directive's offset in the text
    std::string why;  // "argument 2 is a text, %d expects a number"
};

// The first directive of `text` that does not fit the described arguments:
// a number directive (%d %i %u, %c) for a text, or more directives than
// arguments. Fewer directives are fine: a text may leave a value out.
std::optional<ArgumentProblem> argument_problem(std::string_view text,
                                                std::string_view description);

}  // namespace board::messages

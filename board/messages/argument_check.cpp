/*
 * Checks the directives of a text against the argument list written in its description. The
 * description is first turned into a list of kinds; the text is then scanned with the formatter's
 * own conversions(), so the check and the formatting agree on what a directive is. Both lists are
 * walked side by side and the first misfit is returned. A description without a list ends the
 * check before the text is scanned.
 */
#include "messages/argument_check.h"

#include "messages/format_text.h"

namespace board::messages {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::optional<std::vector<ArgumentKind>> described_arguments(std::string_view description) {
    // An empty list is not the same as nullopt: the check still runs, and the first directive
    // found is a problem.
    if (description.find("(no arguments)") != std::string_view::npos)
        return std::vector<ArgumentKind>{};
    const std::size_t colon = description.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::vector<ArgumentKind> kinds;
    // Commas inside parentheses explain an argument; they do not part two.
    std::string_view rest = description.substr(colon + 1);
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        // The step past the end acts as a comma, so the last argument is closed by the same code:
        // "price (number), unit" gives Number at the comma and Text at i == rest.size().
        const char c = i < rest.size() ? rest[i] : ',';
        if (c == '(') ++depth;
        // A stray ')' must not take depth below zero, or the next '(' would not shield its commas.
        if (c == ')' && depth > 0) --depth;
        // At the end depth no longer counts, so an unclosed '(' still yields its argument.
        if (c != ',' || (depth > 0 && i < rest.size())) continue;
        const std::string_view argument = trim(rest.substr(from, i - from));
        if (!argument.empty())
            kinds.push_back(ends_with(argument, "(number)") ? ArgumentKind::Number
                                                            : ArgumentKind::Text);
        from = i + 1;
    }
    return kinds;
}

std::optional<ArgumentProblem> argument_problem(std::string_view text,
                                                std::string_view description) {
    const auto kinds = described_arguments(description);
    if (!kinds) return std::nullopt;
    const std::vector<Conversion> found = conversions(text);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string directive = std::string("%") + found[i].letter;
        const std::string number = std::to_string(i + 1);
        if (i >= kinds->size())
            return ArgumentProblem{found[i].at, directive + " is directive " + number +
                                                    ", the description names " +
                                                    std::to_string(kinds->size()) + " arguments"};
        if (found[i].letter != 's' && (*kinds)[i] == ArgumentKind::Text)
            return ArgumentProblem{
                found[i].at,
                "argument " + number + " is a text, " + directive +
                    (found[i].letter == 'c' ? " expects a character code" : " expects a number")};
    }
    return std::nullopt;
}

}  // namespace board::messages

/*
 * Checks a typed answer against its field and words the complaint. answer_problem trims the
 * answer, then tests it by the field's kind; the helpers put the bounds or the choice words into
 * the message.
 */
#include "forms/answer_check.h"

#include "forms/number.h"

#include <climits>

namespace board::forms {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

namespace {

std::string bounds_text(const FieldDef& field) {
    // LONG_MIN marks a number field without a lower bound, so no such number is shown.
    if (field.min == LONG_MIN) return "at most " + std::to_string(field.max);
    return "from " + std::to_string(field.min) + " to " + std::to_string(field.max);
}

std::string words_text(const FieldDef& field) {
    std::string out;
    for (std::size_t i = 0; i < field.choices.size(); ++i) {
        // Three words read "A, B or C", two read "A or B".
        if (i > 0) out += i + 1 == field.choices.size() ? " or " : ", ";
        out += field.choices[i];
    }
    return out;
}

}  // namespace

std::string_view trimmed(std::string_view answer) {
    const std::size_t first = answer.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // For two blanks, "ab" and a blank, first is 2 and the last is 3, so the length is 2. The
    // result is a view into the caller's text and must not outlive it.
    return answer.substr(first, answer.find_last_not_of(' ') - first + 1);
}

int choice_index(const FieldDef& field, std::string_view answer) {
    // Nothing is trimmed here, so the caller passes an answer without blanks around it; of two
    // words alike but for case, the first wins.
    for (std::size_t i = 0; i < field.choices.size(); ++i)
        if (same_letters(field.choices[i], answer)) return static_cast<int>(i);
    return -1;
}

std::string answer_problem(const FieldDef& field, std::string_view typed) {
    // Blanks around an answer are no part of it: a text of blanks is empty.
    const std::string_view answer = trimmed(typed);
    switch (field.kind) {
    case FieldKind::Number: {
        auto value = parse_number(answer);
        if (!value) return field.name + ": a whole number " + bounds_text(field) + ", please";
        if (*value < field.min || *value > field.max)
            return field.name + ": out of bounds, " + bounds_text(field);
        return {};
    }
    case FieldKind::Text:
        // The length is counted in bytes after trimming, so blanks around the text do not help to
        // reach the minimum.
        if (static_cast<long>(answer.size()) < field.min)
            return field.name + ": at least " + std::to_string(field.min) + " characters";
        return {};
    case FieldKind::Choice:
        if (choice_index(field, answer) < 0)
            return field.name + ": not a choice, pick " + words_text(field) + " (Space)";
        return {};
    }
    return {};
}

}  // namespace board::forms

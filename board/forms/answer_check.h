// Whether an answer suits its field: a number within its bounds, a text of its
// least length, one of a choice field's words.
#pragma once

#include "forms/field_list.h"

#include <string>
#include <string_view>

namespace board::forms {

// ASCII letters without regard to case, as choice words are compared.
char upper(char c);
bool same_letters(std::string_view a, std::string_view b);

// The answer without the blanks around it.
std::string_view trimmed(std::string_view answer);

// Why the answer, trimmed, does not suit the field, for the status line;
// empty when it does.
std::string answer_problem(const FieldDef& field, std::string_view answer);

// Index of the choice word the answer spells (letter case aside), or -1.
int choice_index(const FieldDef& field, std::string_view answer);

}  // namespace board::forms

// The field list of a form: entries NAME(...) in order, indexed from
// 0. Inside the brackets, blank-separated attributes:
//   ALT=word      one word of a choice field (one ALT per word)
//   MULTICHOICE   the answer is one of the ALT words (a field with ALT words
//                 is a choice field either way; the attribute is accepted)
//   MIN=n MAX=n   bounds of a number field (MAX makes the field a number)
//   MIN=n alone   the least length of a text field
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace board::forms {

enum class FieldKind { Text, Number, Choice };

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    std::vector<std::string> choices;  // Choice: the words, in order
    bool multichoice = false;
    long min = 0;  // Number: least value; Text: least length
    long max = 0;  // Number: greatest value
};

// The fields in order, or what is wrong, naming the field.
Result<std::vector<FieldDef>> parse_field_list(std::string_view text);

// Index of the field with this name, or -1.
int field_index(const std::vector<FieldDef>& fields, std::string_view name);

// A field name: a capital letter, then capitals, digits or '_'.
bool is_field_name(std::string_view name);

}  // namespace board::forms

/*
 * Parses a form's field list, written as NAME(attributes) one after another, into field
 * definitions. For each field parse_field_list cuts out the name and the text in parentheses,
 * passes each word to read_attribute, and then lets settle_kind derive the field's kind from what
 * was collected. The helpers return an empty text for success; the first problem ends the parse
 * with a failure that names the field, and no partial list is returned.
 */
#include "forms/field_list.h"

#include "forms/number.h"

#include <climits>

namespace board::forms {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A name starts with a capital letter; digits and underscores may only follow, so A_1 passes and
// 1A does not.
bool name_char(char c, bool first) {
    if (c >= 'A' && c <= 'Z') return true;
    return !first && ((c >= '0' && c <= '9') || c == '_');
}

// One attribute of a field; an error text when it is not understood.
std::string read_attribute(std::string_view word, FieldDef& field, bool& has_min, bool& has_max) {
    if (word == "MULTICHOICE") {
        field.multichoice = true;
        return {};
    }
    if (word.starts_with("ALT=")) {
        std::string_view choice = word.substr(4);
        if (choice.empty()) return "an ALT word is empty";
        // Words keep the order in which they are written, which is the index choice_index later
        // gives.
        field.choices.emplace_back(choice);
        return {};
    }
    const bool is_min = word.starts_with("MIN=");
    if (is_min || word.starts_with("MAX=")) {
        auto value = parse_number(word.substr(4));  // after MIN= or MAX=
        if (!value) return "\"" + std::string(word) + "\" is not a number";
        // The flags record that a bound was written, since its value alone cannot tell: MIN=0 is a
        // bound too.
        if (is_min) {
            field.min = *value;
            has_min = true;
        } else {
            field.max = *value;
            has_max = true;
        }
        return {};
    }
    return "unknown attribute \"" + std::string(word) + "\"";
}

// Runs after all attributes are read, because they may come in any order. ALT words make a choice,
// MAX makes a number, and anything else is a text whose MIN is its least length: MIN=3 MAX=9 is a
// number from 3 to 9, MIN=3 alone a text of at least 3 characters.
std::string settle_kind(FieldDef& field, bool has_min, bool has_max) {
    if (!field.choices.empty()) {
        if (has_min || has_max) return "a choice field takes no MIN or MAX";
        field.kind = FieldKind::Choice;
    } else if (field.multichoice) {
        return "MULTICHOICE without ALT words";
    } else if (has_max) {
        field.kind = FieldKind::Number;
        // Without a MIN the lower bound is opened fully, so MAX=9 accepts negative numbers.
        if (!has_min) field.min = LONG_MIN;
        if (field.min > field.max) return "MIN is above MAX";
    } else {
        field.kind = FieldKind::Text;
        if (field.min < 0) return "a least length below 0";
    }
    return {};
}

}  // namespace

bool is_field_name(std::string_view name) {
    // A list that starts with a parenthesis yields an empty name, which is refused here.
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!name_char(name[i], i == 0)) return false;
    return true;
}

int field_index(const std::vector<FieldDef>& fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    return -1;
}

Result<std::vector<FieldDef>> parse_field_list(std::string_view text) {
    std::vector<FieldDef> fields;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        if (at >= text.size()) break;
        const std::size_t name_begin = at;
        while (at < text.size() && text[at] != '(' && !is_blank(text[at]))
            ++at;
        FieldDef field;
        field.name = std::string(text.substr(name_begin, at - name_begin));
        // The name may be unreadable, so the message also gives the field's position, counted from
        // 0.
        if (!is_field_name(field.name))
            return failure("field " + std::to_string(fields.size()) + ": \"" + field.name +
                           "\" is not a field name");
        if (at >= text.size() || text[at] != '(')
            return failure("field " + field.name + ": ( must follow the name");
        // The first closing parenthesis ends the field, so no ALT word can contain one.
        const std::size_t close = text.find(')', at);
        if (close == std::string_view::npos) return failure("field " + field.name + ": no )");
        std::string_view inside = text.substr(at + 1, close - at - 1);
        // Parsing goes on right behind the parenthesis, so A()B() gives two fields without a blank
        // between them.
        at = close + 1;
        bool has_min = false, has_max = false;
        for (std::size_t p = 0; p < inside.size();) {
            while (p < inside.size() && is_blank(inside[p]))
                ++p;
            std::size_t q = p;
            while (q < inside.size() && !is_blank(inside[q]))
                ++q;
            // Only blanks were left, as in "MIN=1 " after its one word.
            if (q == p) break;
            std::string problem = read_attribute(inside.substr(p, q - p), field, has_min, has_max);
            if (!problem.empty()) return failure("field " + field.name + ": " + problem);
            p = q;
        }
        std::string problem = settle_kind(field, has_min, has_max);
        if (!problem.empty()) return failure("field " + field.name + ": " + problem);
        // Looked up before the field is added, or it would find itself.
        if (field_index(fields, field.name) >= 0)
            return failure("field " + field.name + " appears twice");
        fields.push_back(std::move(field));
    }
    if (fields.empty()) return failure("no fields");
    return fields;
}

}  // namespace board::forms

// A form's template: the screen as the sysop wrote it, ANSI colour included,
// with a marker where each field is drawn. A marker is '[', the field's name,
// zero or more blanks and ']'; the field is as wide as the marker, brackets
// included. Anything in brackets that looks like a marker is one, so a
// template writes other bracketed words in small letters. The status line
// takes the window's last row: a template for 80 x 24 leaves row 24 free.
#pragma once

#include "forms/field_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace board::forms {

constexpr int TEMPLATE_COLUMNS = 80;
constexpr int TEMPLATE_ROWS = 24;

struct Marker {
    std::string name;
    int row = 0;     // from 0
    int column = 0;  // from 0, in visible columns
    int width = 0;   // visible columns, brackets included
};

struct FormTemplate {
    std::vector<std::string> rows;  // each row as drawn: markers blanked, tabs expanded
    std::vector<Marker> markers;    // in reading order
};

// Splits the text into rows (at CR LF or LF; a last empty row is dropped) and
// finds the markers.
FormTemplate read_template(std::string_view text);

// Why the template cannot serve these fields: too big for 80 x 24, a field
// without a marker, a marker naming no field, a field with two markers. Empty
// when it can.
std::string template_problem(const FormTemplate& form, const std::vector<FieldDef>& fields);

// The marker of each field, by field index; the template has no problem.
std::vector<Marker> markers_by_field(const FormTemplate& form, const std::vector<FieldDef>& fields);

}  // namespace board::forms

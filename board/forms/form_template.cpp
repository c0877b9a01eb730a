/*
 * Turns template text into rows ready to draw plus a list of where each field sits, and matches
 * that list against the fields. read_template cuts the text into lines; read_row rewrites each
 * line and appends its markers to one list shared by all rows. template_problem belongs before
 * markers_by_field, which reports nothing: there a field without a marker just keeps a default one
 * of width 0.
 */
#include "forms/form_template.h"

#include "forms/ansi_text.h"

namespace board::forms {

namespace {

constexpr int TAB_STOP = 8;

// The marker starting at text[at] == '[': its length in bytes, 0 if none.
std::size_t marker_length(std::string_view text, std::size_t at, std::string& name) {
    std::size_t p = at + 1;
    while (p < text.size() && text[p] != ' ' && text[p] != ']' && text[p] != '[')
        ++p;
    // The name is filled in even when the result is 0, so it counts only with a nonzero length.
    // For "[NAME  ]" the name ends at 5, the blanks run to 7 and the length is 8.
    name = std::string(text.substr(at + 1, p - at - 1));
    if (!is_field_name(name)) return 0;
    while (p < text.size() && text[p] == ' ')
        ++p;
    if (p >= text.size() || text[p] != ']') return 0;
    return p + 1 - at;
}

// One row: tabs expanded, markers found and blanked.
std::string read_row(std::string_view line, int row, std::vector<Marker>& markers) {
    std::string out;
    int column = 0;
    for (std::size_t at = 0; at < line.size();) {
        const char c = line[at];
        if (c == '\x1b') {
            const std::size_t n = escape_length(line, at);
            // Escape sequences are copied whole and do not move the column, so markers after a
            // colour change keep their visible place.
            out.append(line.substr(at, n));
            at += n;
            continue;
        }
        if (c == '\t') {
            // At least one blank is written, even on a tab stop: column 3 goes to 8, column 8 to
            // 16.
            do {
                out += ' ';
                ++column;
            } while (column % TAB_STOP != 0);
            ++at;
            continue;
        }
        std::string name;
        if (c == '[') {
            if (std::size_t n = marker_length(line, at, name)) {
                const int width = static_cast<int>(n);
                markers.push_back(Marker{name, row, column, width});
                // One blank for each byte of the marker keeps the rest of the row in its columns.
                out.append(n, ' ');
                column += width;
                at += n;
                continue;
            }
        }
        out += c;
        if (visible_width(std::string_view(&c, 1)) > 0) ++column;
        ++at;
    }
    return out;
}

}  // namespace

FormTemplate read_template(std::string_view text) {
    FormTemplate form;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        form.rows.push_back(read_row(line, static_cast<int>(form.rows.size()), form.markers));
        // A final line end leaves nothing more to read, so "a\n" is one row while "a\n\nb" is
        // three.
        at = last ? text.size() : end + 1;
    }
    return form;
}

std::string template_problem(const FormTemplate& form, const std::vector<FieldDef>& fields) {
    if (form.rows.size() > static_cast<std::size_t>(TEMPLATE_ROWS))
        return "the template has " + std::to_string(form.rows.size()) + " rows, at most " +
               std::to_string(TEMPLATE_ROWS) + " fit";
    for (std::size_t r = 0; r < form.rows.size(); ++r) {
        const int width = visible_width(form.rows[r]);
        if (width > TEMPLATE_COLUMNS)
            return "row " + std::to_string(r + 1) + " is " + std::to_string(width) +
                   " columns wide, at most " + std::to_string(TEMPLATE_COLUMNS) + " fit";
    }
    // Markers per field: a second one returns at once, so after the loop each count is 0 or 1.
    std::vector<int> seen(fields.size(), 0);
    for (const Marker& m : form.markers) {
        const int f = field_index(fields, m.name);
        if (f < 0) return "marker [" + m.name + "] names no field";
        if (++seen[static_cast<std::size_t>(f)] > 1)
            return "field " + m.name + " has more than one marker";
    }
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (seen[f] == 0) return "field " + fields[f].name + " has no marker";
    return {};
}

std::vector<Marker> markers_by_field(const FormTemplate& form,
                                     const std::vector<FieldDef>& fields) {
    std::vector<Marker> out(fields.size());
    for (const Marker& m : form.markers) {
        const int f = field_index(fields, m.name);
        if (f >= 0) out[static_cast<std::size_t>(f)] = m;
    }
    return out;
}

}  // namespace board::forms

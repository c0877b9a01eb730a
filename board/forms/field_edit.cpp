/*
 * Edits one field's text at the cursor. Typing and deleting leave the scroll alone, so
 * keep_cursor_visible has to run before shown for the cursor to be in view.
 */
#include "forms/field_edit.h"

namespace board::forms {

void FieldEdit::insert(char c, std::size_t longest) {
    if (text.size() >= longest) return;
    text.insert(cursor, 1, c);
    ++cursor;
}

void FieldEdit::backspace() {
    if (cursor == 0) return;
    text.erase(cursor - 1, 1);
    --cursor;
}

void FieldEdit::erase() {
    if (cursor < text.size()) text.erase(cursor, 1);
}

void FieldEdit::replace(std::string value) {
    text = std::move(value);
    cursor = text.size();
    scroll = 0;
}

void FieldEdit::keep_cursor_visible(std::size_t width) {
    if (width == 0) return;
    if (cursor < scroll) scroll = cursor;
    // With width 10, scroll 0 and the cursor at 10, the scroll becomes 1 and the cursor sits in
    // the last column.
    if (cursor >= scroll + width) scroll = cursor - width + 1;
    // Text that fits again is shown from its start.
    if (text.size() < width) scroll = 0;
}

std::string FieldEdit::shown(std::size_t width) const {
    // substr throws when its start is past the end, which a scroll left over from a longer text
    // could be.
    std::string out = scroll < text.size() ? text.substr(scroll, width) : std::string();
    out.resize(width, ' ');
    return out;
}

}  // namespace board::forms

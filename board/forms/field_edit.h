// The text of one field while it is edited: the cursor, and how far the text
// is scrolled when it is longer than its field.
#pragma once

#include <cstddef>
#include <string>

namespace board::forms {

struct FieldEdit {
    std::string text;
    std::size_t cursor = 0;  // 0 .. text.size()
    std::size_t scroll = 0;  // first character shown

    void insert(char c, std::size_t longest);
    void backspace();
    void erase();  // the character under the cursor
    void left() { cursor -= cursor > 0 ? 1 : 0; }
    void right() { cursor += cursor < text.size() ? 1 : 0; }
    void home() { cursor = 0; }
    void end() { cursor = text.size(); }
    void replace(std::string value);  // cursor at the end

    // Scrolls so that the cursor lies inside a field `width` columns wide.
    void keep_cursor_visible(std::size_t width);
    // The part shown in a field `width` columns wide, padded with blanks.
    std::string shown(std::size_t width) const;
};

}  // namespace board::forms

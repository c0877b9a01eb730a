// What a form sends to the caller's screen: the whole form, one field, the
// status line and the cursor.
#include "forms/ansi_text.h"
#include "forms/form_run.h"

#include <algorithm>

namespace board::forms {

namespace {

const char* const PLAIN = "\x1b[0m";
const char* const CLEAR = "\x1b[0m\x1b[2J\x1b[H";

// Row and column count from 0 here but from 1 on the terminal, so move_to(0, 0) sends ESC[1;1H.
std::string move_to(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Stored answers may hold control bytes; the screen gets none of them.
std::string printable(std::string text) {
    // One '.' per control byte keeps the length, so columns still line up.
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = '.';
    }
    return text;
}

}  // namespace

std::string FormRun::draw_all() const {
    std::string out = CLEAR;
    for (std::size_t r = 0; r < rows_.size() && static_cast<int>(r) < height_; ++r) {
        // Nothing is ever written into the last cell of the last row: the
        // screen would scroll.
        const int columns = static_cast<int>(r) == height_ - 1 ? width_ - 1 : width_;
        out += move_to(static_cast<int>(r), 0) + clip_visible(rows_[r], columns);
    }
    out += PLAIN;
    // Fields go over the template rows; the cursor comes last, because each drawing step before it
    // moves the cursor.
    for (int f = 0; f < field_count(); ++f)
        out += draw_field(f);
    out += draw_status();
    out += place_cursor();
    return out;
}

std::string FormRun::draw_field(int field) const {
    const Marker& m = markers_[static_cast<std::size_t>(field)];
    if (m.row >= height_) return {};
    // Columns left up to the screen's edge, less one on the last row: on an 80-column screen a
    // field of 10 at column 75 shows 5, or 4 on the last row.
    const int room = width_ - m.column - (m.row == height_ - 1 ? 1 : 0);
    const int width = std::min(m.width, room);
    if (width <= 0) return {};
    const FieldEdit& e = edits_[static_cast<std::size_t>(field)];
    // Laid out at the field's full width and then cut, so the edge of the screen does not alter
    // the padding.
    std::string shown = printable(e.shown(static_cast<std::size_t>(m.width)));
    shown.resize(static_cast<std::size_t>(width));
    return move_to(m.row, m.column) + look_.field + shown + PLAIN;
}

std::string FormRun::draw_status() const {
    // Erasing the line first, in plain colours, keeps the tail of a longer status from staying
    // behind a shorter one.
    return move_to(height_ - 1, 0) + PLAIN + "\x1b[K" +
           (status_is_problem_ ? look_.problem : look_.status) +
           clip_visible(printable(status_), width_ - 1) + PLAIN;
}

std::string FormRun::place_cursor() const {
    if (confirming_) {
        // One blank column after the question: a 20-column status puts the cursor at column 21.
        const int column = std::min(visible_width(status_) + 1, width_ - 2);
        return move_to(height_ - 1, std::max(column, 0));
    }
    const Marker& m = markers_[static_cast<std::size_t>(current_)];
    const FieldEdit& e = edits_[static_cast<std::size_t>(current_)];
    // A choice field keeps the cursor on its first column; elsewhere cursor 12 with scroll 5 gives
    // offset 7.
    const int offset = fields_[static_cast<std::size_t>(current_)].kind == FieldKind::Choice
                           ? 0
                           : static_cast<int>(e.cursor - e.scroll);
    const int row = std::min(m.row, height_ - 1);
    const int column = std::min(m.column + offset, width_ - (row == height_ - 1 ? 2 : 1));
    return move_to(row, std::max(column, 0));
}

// Sends the least that brings the screen up to date, then clears the flags so the next call starts
// from there. The cursor is placed even when nothing is dirty.
std::string FormRun::flush() {
    std::string out;
    if (ended_) {
        out = CLEAR;  // the caller is back on a clean screen
    } else if (redraw_) {
        out = draw_all();
    } else {
        for (int f = 0; f < field_count(); ++f)
            if (dirty_[static_cast<std::size_t>(f)]) out += draw_field(f);
        if (status_dirty_) out += draw_status();
        out += place_cursor();
    }
    std::fill(dirty_.begin(), dirty_.end(), false);
    status_dirty_ = false;
    redraw_ = false;
    return out;
}

}  // namespace board::forms

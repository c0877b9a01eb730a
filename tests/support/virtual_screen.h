// A small terminal for tests: it keeps the characters a form draws, where the
// cursor is, and whether anything was written into the last cell of the last
// row or made the screen scroll. It understands what the form engine sends:
// ESC [ r ; c H, ESC [ 2 J, ESC [ K, colour (ignored), CR and LF.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Turns a stream of terminal output into a grid of characters that tests can inspect. feed()
// splits the bytes into escape sequences, CR, LF and printable characters, and hands them to
// csi(), line_feed() and put(), which share the cursor and the grid. Rows and columns count from 0
// here but from 1 in the sequences. A sequence must arrive whole within one feed() call, as no
// partial one is remembered. The last-cell and scroll flags stay set once raised, so a test can
// check them after all drawing is done.
class VirtualScreen {
  public:
    explicit VirtualScreen(int width = 80, int height = 24)
        : width_(width), height_(height),
          cells_(static_cast<std::size_t>(height),
                 std::string(static_cast<std::size_t>(width), ' ')) {}

    void feed(std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const char c = bytes[at];
            if (c == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
                std::size_t end = at + 2;
                // A byte from 0x40 to 0x7e ends the sequence: ESC [ 5 ; 1 0 H gives the parameters
                // "5;10" and the final byte H.
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                    ++end;
                if (end < bytes.size()) csi(bytes.substr(at + 2, end - at - 2), bytes[end]);
                // Lands on the final byte, which the loop's ++at then passes; with an unfinished
                // sequence it ends the loop.
                at = end;
            } else if (c == '\r') {
                column_ = 0;
                pending_wrap_ = false;
            } else if (c == '\n') {
                // Moves down without touching the column; returning to column 0 takes a CR.
                line_feed();
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                put(c);
            }
        }
    }

    std::string row(int r) const { return cells_.at(static_cast<std::size_t>(r)); }
    // Gives fewer than n characters when the span runs past the right edge.
    std::string text_at(int r, int c, int n) const {
        return row(r).substr(static_cast<std::size_t>(c), static_cast<std::size_t>(n));
    }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool wrote_last_cell() const { return wrote_last_cell_; }
    bool scrolled() const { return scrolled_; }

  private:
    void csi(std::string_view params, char final_byte) {
        if (final_byte == 'H') {
            // A missing number counts as 1: "H" alone goes to the top left, and "5;10" to row_ 4,
            // column_ 9. Positions past the edge are clamped, so "30;90" on an 80 by 24 screen
            // becomes row_ 23, column_ 79.
            int r = 1, c = 1;
            const std::size_t semi = params.find(';');
            if (!params.empty() && semi != 0) r = std::stoi(std::string(params.substr(0, semi)));
            if (semi != std::string_view::npos && semi + 1 < params.size())
                c = std::stoi(std::string(params.substr(semi + 1)));
            row_ = std::min(r, height_) - 1;
            column_ = std::min(c, width_) - 1;
            pending_wrap_ = false;
        } else if (final_byte == 'J' && params == "2") {
            for (auto& line : cells_)
                line.assign(static_cast<std::size_t>(width_), ' ');
        } else if (final_byte == 'K') {
            auto& line = cells_[static_cast<std::size_t>(row_)];
            for (int c = column_; c < width_; ++c)
                line[static_cast<std::size_t>(c)] = ' ';
        }
    }
    void line_feed() {
        if (row_ + 1 < height_) {
            ++row_;
            return;
        }
        // On the bottom row the cursor stays, the top row is lost and a blank one enters below.
        scrolled_ = true;
        cells_.erase(cells_.begin());
        cells_.emplace_back(static_cast<std::size_t>(width_), ' ');
    }
    void put(char c) {
        // The wrap is delayed as on a real terminal: on 80 columns the 80th character leaves the
        // cursor at column 79, and only the 81st moves to the next row. Filling the last cell
        // therefore does not scroll by itself.
        if (pending_wrap_) {
            pending_wrap_ = false;
            column_ = 0;
            line_feed();
        }
        if (row_ == height_ - 1 && column_ == width_ - 1) wrote_last_cell_ = true;
        cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
        if (column_ + 1 < width_)
            ++column_;
        else
            pending_wrap_ = true;
    }

    int width_, height_;
    std::vector<std::string> cells_;
    int row_ = 0, column_ = 0;
    bool pending_wrap_ = false, wrote_last_cell_ = false, scrolled_ = false;
};

}  // namespace testing_support

// The keys of a form, decoded from the bytes a caller's client sends. Cursor
// keys come as ESC [ x or ESC O x, Home and End in four spellings each, Delete
// as ESC [ 3 ~, Shift-Tab as ESC [ Z; an unknown sequence is dropped. CR LF,
// CR NUL and a lone CR (or LF) are one Enter. A lone ESC is told from the
// start of a sequence by time: once ESCAPE_WAIT_MS pass with no byte after it
// (see tick), it is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace board::forms {

enum class KeyKind {
    Char,  // a printable byte, in Key::ch
    Enter,
    Tab,
    BackTab,  // Shift-Tab
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Backspace,  // 0x08 or 0x7F
    Delete,
    Abandon,  // Ctrl-X
    Redraw,   // Ctrl-R
};

struct Key {
    KeyKind kind = KeyKind::Char;
    char ch = 0;
    bool operator==(const Key&) const = default;
};

class KeyDecoder {
  public:
    static constexpr int64_t ESCAPE_WAIT_MS = 300;

    // Keys complete in these bytes; the start of a sequence waits for more.
    std::vector<Key> feed(std::string_view bytes, int64_t now_ms);
    // Drops an ESC (or a cut-off sequence) that has waited long enough.
    void tick(int64_t now_ms);
    bool waiting() const { return !sequence_.empty(); }

  private:
    void byte(char c, std::vector<Key>& keys);
    void sequence_byte(char c, std::vector<Key>& keys);
    void finish_sequence(std::vector<Key>& keys);

    std::string sequence_;  // ESC and what followed it so far
    int64_t sequence_since_ = 0;
    bool after_cr_ = false;  // a LF or NUL right after CR belongs to it
    int64_t now_ = 0;
};

}  // namespace board::forms

/*
 * Turns raw bytes into keys, one byte at a time. byte handles plain bytes and starts a sequence at
 * ESC; while one is pending, sequence_byte collects it until a final byte lets finish_sequence
 * decode it, or an unfit byte drops it and goes back to byte. sequence_ and after_cr_ outlive a
 * call to feed, so a sequence or a CR LF may be split between calls.
 */
#include "forms/keys.h"

namespace board::forms {

namespace {

constexpr char ESC = '\x1b';
// Limits the parameter bytes only: at 16 bytes a further parameter drops the sequence, but a final
// byte is still taken.
constexpr std::size_t LONGEST_SEQUENCE = 16;

bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7e;
}
bool is_parameter(unsigned char c) {
    return c >= 0x20 && c <= 0x3f;
}

// ESC [ ... final and ESC O final, to a key; false for a sequence not known.
bool decode(std::string_view seq, KeyKind& kind) {
    // Expects at least three bytes, which sequence_byte ensures. Letter finals ignore any
    // parameters, so ESC [ 1 ; 5 A is plain Up. On false, kind is left unset.
    const char final_byte = seq.back();
    switch (final_byte) {
    case 'A':
        kind = KeyKind::Up;
        return true;
    case 'B':
        kind = KeyKind::Down;
        return true;
    case 'C':
        kind = KeyKind::Right;
        return true;
    case 'D':
        kind = KeyKind::Left;
        return true;
    case 'H':
        kind = KeyKind::Home;
        return true;
    case 'F':
        kind = KeyKind::End;
        return true;
    default:
        break;
    }
    if (seq[1] != '[') return false;
    if (final_byte == 'Z') {
        kind = KeyKind::BackTab;
        return true;
    }
    if (final_byte != '~') return false;
    // ESC [ n ~ (and ESC [ n ; modifiers ~): the first number names the key.
    std::string_view params = seq.substr(2, seq.size() - 3);
    // Without a ';' find gives npos and the whole text stays; "3;5" becomes "3", which is Delete.
    params = params.substr(0, params.find(';'));
    if (params == "1" || params == "7") {
        kind = KeyKind::Home;
        return true;
    }
    if (params == "4" || params == "8") {
        kind = KeyKind::End;
        return true;
    }
    if (params == "3") {
        kind = KeyKind::Delete;
        return true;
    }
    return false;
}

}  // namespace

void KeyDecoder::tick(int64_t now_ms) {
    // The wait runs from the ESC, not from the latest byte, so a slow sequence is dropped as well.
    if (!sequence_.empty() && now_ms - sequence_since_ >= ESCAPE_WAIT_MS) sequence_.clear();
}

std::vector<Key> KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
    now_ = now_ms;
    // Expiry comes before the new bytes: a '[' arriving 300 ms after its ESC is an ordinary
    // character.
    tick(now_ms);
    std::vector<Key> keys;
    for (char c : bytes)
        byte(c, keys);
    return keys;
}

void KeyDecoder::finish_sequence(std::vector<Key>& keys) {
    KeyKind kind;
    if (decode(sequence_, kind)) keys.push_back(Key{kind, 0});
    sequence_.clear();
}

void KeyDecoder::sequence_byte(char c, std::vector<Key>& keys) {
    const auto u = static_cast<unsigned char>(c);
    if (sequence_.size() == 1) {
        if (c == '[' || c == 'O') {
            sequence_ += c;
            return;
        }
        // The ESC stood alone; the byte after it is a key of its own.
        sequence_.clear();
        // sequence_ is empty by now, so this cannot loop; a second ESC starts a fresh sequence
        // with its own time.
        byte(c, keys);
        return;
    }
    const bool csi = sequence_[1] == '[';
    // After ESC O the very next byte must be the final one; after ESC [ parameters may come first.
    if (is_final(u) && (csi || sequence_.size() == 2)) {
        sequence_ += c;
        finish_sequence(keys);
        return;
    }
    if (csi && is_parameter(u) && sequence_.size() < LONGEST_SEQUENCE) {
        sequence_ += c;
        return;
    }
    // Not a sequence after all: it is dropped, and the byte counts by itself.
    sequence_.clear();
    byte(c, keys);
}

void KeyDecoder::byte(char c, std::vector<Key>& keys) {
    if (!sequence_.empty()) {
        sequence_byte(c, keys);
        return;
    }
    if (after_cr_) {
        // Only the byte directly after CR can be swallowed, so CR CR is two Enters.
        after_cr_ = false;
        if (c == '\n' || c == '\0') return;
    }
    const auto u = static_cast<unsigned char>(c);
    switch (u) {
    case '\r':
        after_cr_ = true;
        keys.push_back(Key{KeyKind::Enter, 0});
        return;
    case '\n':
        keys.push_back(Key{KeyKind::Enter, 0});
        return;
    case 0x1b:
        sequence_ = std::string(1, ESC);
        sequence_since_ = now_;
        return;
    case '\t':
        keys.push_back(Key{KeyKind::Tab, 0});
        return;
    case 0x08:
    case 0x7f:
        keys.push_back(Key{KeyKind::Backspace, 0});
        return;
    case 0x18:
        keys.push_back(Key{KeyKind::Abandon, 0});
        return;
    case 0x12:
        keys.push_back(Key{KeyKind::Redraw, 0});
        return;
    default:
        // Other control bytes give no key; bytes from 0x80 up pass as characters.
        if (u >= 0x20) keys.push_back(Key{KeyKind::Char, c});
        return;
    }
}

}  // namespace board::forms

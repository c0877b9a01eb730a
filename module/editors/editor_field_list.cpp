/*
 * Writes a form's field list as text, one entry for each row and the DONE field last. The helpers
 * append through TextBuilder, which remembers whether a text failed to fit, so nothing is checked
 * until finish().
 */
#include "editors/editor_field_list.h"

#include <charconv>
#include <cstring>

namespace {

// Appends texts into a fixed buffer, remembering whether all of them fit.
class TextBuilder {
  public:
    TextBuilder(char* out, std::size_t size) : out_(out), size_(size) {}

    void add(const char* text) {
        const std::size_t n = std::strlen(text);
        // The extra byte keeps room for the zero that finish() writes.
        if (out_ == nullptr || used_ + n + 1 > size_) {
            complete_ = false;
            return;
        }
        std::memcpy(out_ + used_, text, n);
        used_ += n;
    }
    void add(int32_t value) {
        // Room for the 11 characters of -2147483648 and the zero.
        char digits[12];
        *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = '\0';
        add(digits);
    }
    bool finish() {
        if (out_ == nullptr || size_ == 0) return false;
        // A list with a gap becomes an empty text, so no half-written field reaches the reader.
        out_[complete_ ? used_ : 0] = '\0';
        return complete_;
    }

  private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
    bool complete_ = true;
};

void add_choice(TextBuilder& list, EditorFieldKind kind) {
    for (uint8_t i = 0; i < choice_word_count(kind); ++i) {
        list.add("ALT=");
        list.add(choice_word(kind, i));
        list.add(" ");
    }
    list.add("MULTICHOICE");
}

void add_row(TextBuilder& list, const EditorRow& row) {
    list.add(row.field.name);
    list.add("(");
    // A kind with choice words lists them and ignores min and max. A number with limits -1 and
    // 2000000000 gives NAME(MIN=-1 MAX=2000000000); a text has only MIN.
    if (choice_word_count(row.field.kind) > 0) {
        add_choice(list, row.field.kind);
    } else {
        list.add("MIN=");
        list.add(row.min);
        if (row.field.kind != EditorFieldKind::Text) {
            list.add(" MAX=");
            list.add(row.max);
        }
    }
    list.add(")");
}

}  // namespace

bool write_field_list(const EditorForm& form, char* out, std::size_t size) {
    TextBuilder list(out, size);
    for (const EditorRow& row : form.rows)
        add_row(list, row);
    list.add("DONE(ALT=SAVE ALT=QUIT MULTICHOICE)");
    return list.finish();
}

// What an editor's save changed, in the audit trail: every field whose
// answer differs, by the form's label with its code in brackets, old -> new,
// in the form's order. A long list goes into as
// many entries as it needs.
#include "editors/editor_form.h"

#include <cstring>

namespace {

constexpr std::size_t ENTRY_SIZE = 1024;

// Text and length grow together; length leaves out the closing zero.
struct ChangeList {
    char text[ENTRY_SIZE] = {};
    std::size_t length = 0;

    // Strictly less, to keep a byte for the closing zero: at length 1000, 23 more characters fit
    // and 24 do not.
    bool fits(std::size_t more) const { return length + more < sizeof text; }
    void append(const char* piece) {
        const std::size_t n = std::strlen(piece);
        // A piece that does not fit is left out entirely, never cut.
        if (!fits(n)) return;
        std::memcpy(text + length, piece, n + 1);
        length += n;
    }
};

void write_entry(const EditorForm& form, const ChangeList& changes) {
    audit("Settings saved", "%s by %s: %s", form.title, current_account->user_id, changes.text);
}

}  // namespace

void audit_saved_changes(const EditorForm& form, const SettingsRecord& before,
                         const SettingsRecord& after) {
    ChangeList changes;
    for (const EditorRow& row : form.rows) {
        char old_answer[FIELD_ANSWER_SIZE];
        char new_answer[FIELD_ANSWER_SIZE];
        field_answer(before, row.field, old_answer);
        field_answer(after, row.field, new_answer);
        if (std::strcmp(old_answer, new_answer) == 0) continue;
        const char* label = row.field.label != nullptr ? row.field.label : "";
        const std::size_t size = std::strlen(label) + std::strlen(row.field.name) +
                                 std::strlen(old_answer) + std::strlen(new_answer) + 13;
        if (changes.length > 0 && !changes.fits(size)) {
            write_entry(form, changes);
            changes = ChangeList{};
        }
        if (changes.length > 0) changes.append(", ");
        if (*label != '\0') {
            changes.append(label);
            changes.append(" [");
            changes.append(row.field.name);
            changes.append("]");
        } else {
            changes.append(row.field.name);
        }
        changes.append(" \"");
        changes.append(old_answer);
        changes.append("\" -> \"");
        changes.append(new_answer);
        changes.append("\"");
    }
    if (changes.length == 0) changes.append("nothing changed");
    write_entry(form, changes);
}

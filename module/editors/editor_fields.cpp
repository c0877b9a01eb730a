/*
 * Turns settings into the answer texts of a form and back, guided by rows that give each field's
 * kind, offset and width. When a form opens, build_answer_block runs the record through
 * field_answer into scratch_text. When answers come back, store_changed_answers weighs each
 * against a snapshot of the settings as shown, and only a changed one reaches store_answer. That
 * snapshot, kept per channel behind opened_settings, has to be filled before answers are compared
 * with it.
 */
#include "editors/editor_fields.h"

#include "editors/answer_writer.h"

#include <charconv>
#include <cstring>

namespace {

// A stored value past DAYS still charges days, so it shows as DAYS.
const char* credits_or_days_word(uint8_t index) {
    return price_unit_word(index);
}

// T must be as wide as the field, since its size decides how many bytes are read. The copy makes
// no demand on the alignment of the offset.
template <class T> T read_as(const SettingsRecord& record, const EditorField& field) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + field.offset, sizeof value);
    return value;
}

template <class T> void write_as(SettingsRecord& record, const EditorField& field, T value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + field.offset, &value, sizeof value);
}

void decimal(long value, char (&out)[FIELD_ANSWER_SIZE]) {
    // to_chars writes no zero, so the last byte is held back for it. Callers pass values of at
    // most 32 bits, 11 characters at the longest, so the conversion cannot run out of room.
    auto r = std::to_chars(out, out + sizeof out - 1, value);
    *r.ptr = '\0';
}

// One snapshot per line: several sysops may have an editor open at once.
SettingsRecord opened_by_channel[MAX_CHANNELS];
SettingsRecord opened_off_line;

}  // namespace

uint8_t choice_word_count(EditorFieldKind kind) {
    switch (kind) {
    case EditorFieldKind::PrizeKind:
        return PRIZE_KIND_COUNT;
    case EditorFieldKind::CreditsOrDays:
        return 2;
    case EditorFieldKind::YesNo:
    case EditorFieldKind::Untold:
        return YES_NO_COUNT;
    // Zero also ends choice_index before its first comparison, so a number or text kind gives -1
    // there.
    default:
        return 0;
    }
}

const char* choice_word(EditorFieldKind kind, uint8_t index) {
    switch (kind) {
    case EditorFieldKind::PrizeKind:
        return prize_kind_word(index);
    case EditorFieldKind::CreditsOrDays:
        return credits_or_days_word(index);
    case EditorFieldKind::YesNo:
        return yes_no_word(index);
    case EditorFieldKind::Untold:
        return winner_untold_word(index);
    default:
        return nullptr;
    }
}

void field_answer(const SettingsRecord& record, const EditorField& field,
                  char (&out)[FIELD_ANSWER_SIZE]) {
    switch (field.kind) {
    case EditorFieldKind::Byte:
        decimal(read_as<uint8_t>(record, field), out);
        return;
    case EditorFieldKind::Short:
        decimal(read_as<int16_t>(record, field), out);
        return;
    case EditorFieldKind::Long:
        decimal(read_as<int32_t>(record, field), out);
        return;
    case EditorFieldKind::Text: {
        // Read only within the field: a stored text need not be terminated.
        const char* text = reinterpret_cast<const char*>(&record) + field.offset;
        // The smaller of the field and the buffer less its zero: a full 30-byte field gives 30
        // characters, a 300-byte one would give 259.
        const std::size_t n =
            strnlen(text, field.width < sizeof out ? field.width : sizeof out - 1);
        std::memcpy(out, text, n);
        out[n] = '\0';
        return;
    }
    default:
        bounded_copy(out, choice_word(field.kind, read_as<uint8_t>(record, field)), sizeof out);
        return;
    }
}

int choice_index(EditorFieldKind kind, const char* word) {
    for (uint8_t i = 0; i < choice_word_count(kind); ++i) {
        if (same_text(word, choice_word(kind, i)) != 0) return i;
    }
    return -1;
}

void store_answer(SettingsRecord& record, const EditorField& field, const char* answer) {
    switch (field.kind) {
    case EditorFieldKind::Byte:
        // Narrowing keeps the low eight bits, so 300 would be stored as 44; the range has to be
        // checked before this call.
        write_as(record, field, static_cast<uint8_t>(text_to_long(answer)));
        return;
    case EditorFieldKind::Short:
        write_as(record, field, static_cast<int16_t>(text_to_long(answer)));
        return;
    case EditorFieldKind::Long:
        write_as(record, field, static_cast<int32_t>(text_to_long(answer)));
        return;
    case EditorFieldKind::Text:
        set_field_text(reinterpret_cast<char*>(&record) + field.offset, field.width, answer);
        return;
    default: {
        const int index = choice_index(field.kind, answer);
        // No such word: the field stays as it was.
        if (index >= 0) write_as(record, field, static_cast<uint8_t>(index));
        return;
    }
    }
}

bool means_what_was_shown(const SettingsRecord& opened, const EditorField& field,
                          const char* answer) {
    switch (field.kind) {
    case EditorFieldKind::Byte:
        // The whole number is compared before any narrowing, so 266 does not pass for a stored 10.
        return text_to_long(answer) == read_as<uint8_t>(opened, field);
    case EditorFieldKind::Short:
        return text_to_long(answer) == read_as<int16_t>(opened, field);
    case EditorFieldKind::Long:
        return text_to_long(answer) == read_as<int32_t>(opened, field);
    case EditorFieldKind::Text: {
        char shown[FIELD_ANSWER_SIZE];
        field_answer(opened, field, shown);
        // Case counts here, unlike in a choice. A text that fills its width without a zero
        // compares equal when left alone, and so escapes the cut to width less one in
        // store_answer.
        return std::strcmp(answer, shown) == 0;
    }
    default: {
        // The index of the word shown, not the stored byte: a value outside
        // the table shows as one of its words and stays when that is kept.
        char shown[FIELD_ANSWER_SIZE];
        field_answer(opened, field, shown);
        const int picked = choice_index(field.kind, answer);
        // A word outside the table counts as unchanged. With an Untold byte of 7 shown as YES,
        // answering YES keeps the 7.
        return picked < 0 || picked == choice_index(field.kind, shown);
    }
    }
}

// The block lives in the shared scratch_text, so it must be used before anything else writes
// there.
bool build_answer_block(std::span<const EditorRow> rows, const SettingsRecord& record) {
    AnswerWriter block(scratch_text, SCRATCH_TEXT_SIZE);
    char answer[FIELD_ANSWER_SIZE];
    for (const EditorRow& row : rows) {
        field_answer(record, row.field, answer);
        block.add(row.field.name, answer);
    }
    return block.finish();
}

// If the form showed 100 and the record has since dropped to 99, the answer 100 leaves 99 in
// place, while 50 replaces it.
void store_changed_answers(std::span<const EditorRow> rows, const SettingsRecord& opened,
                           SettingsRecord& record) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The row's position is the form's field number, so rows must stand in the form's order.
        const char* answer = editor_answer(static_cast<int>(i));
        if (answer == nullptr) continue;
        if (means_what_was_shown(opened, rows[i].field, answer)) continue;
        store_answer(record, rows[i].field, answer);
    }
}

SettingsRecord& opened_settings() {
    // Calls made outside the valid channel range all share one snapshot, which keeps the index
    // within the array.
    if (current_channel < 0 || current_channel >= MAX_CHANNELS) return opened_off_line;
    return opened_by_channel[current_channel];
}

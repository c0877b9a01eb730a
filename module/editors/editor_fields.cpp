#include "editors/editor_fields.h"

#include "editors/answer_writer.h"

#include <charconv>
#include <cstring>

namespace {

struct ChoiceWords {
    const char* (*word)(uint8_t index);  // an index outside the table reads as the first word
    uint8_t count;
};

const char* credits_or_days_word(uint8_t index) {
    return prize_kind_word(index < 2 ? index : 0);
}

// The words of a choice field; null for a number or a text.
const ChoiceWords* words_of(EditorFieldKind kind) {
    static const ChoiceWords prize_kinds{prize_kind_word, PRIZE_KIND_COUNT};
    static const ChoiceWords credits_or_days{credits_or_days_word, 2};
    static const ChoiceWords yes_no{yes_no_word, YES_NO_COUNT};
    switch (kind) {
    case EditorFieldKind::PrizeKind:
        return &prize_kinds;
    case EditorFieldKind::CreditsOrDays:
        return &credits_or_days;
    case EditorFieldKind::YesNo:
        return &yes_no;
    default:
        return nullptr;
    }
}

template <class T> T read_as(const SettingsRecord& record, const EditorField& field) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + field.offset, sizeof value);
    return value;
}

template <class T> void write_as(SettingsRecord& record, const EditorField& field, T value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + field.offset, &value, sizeof value);
}

void decimal(long value, char (&out)[FIELD_ANSWER_SIZE]) {
    auto r = std::to_chars(out, out + sizeof out - 1, value);
    *r.ptr = '\0';
}

// One snapshot per line: several sysops may have an editor open at once.
SettingsRecord opened_by_channel[MAX_CHANNELS];
SettingsRecord opened_off_line;

}  // namespace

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
        const std::size_t n =
            strnlen(text, field.width < sizeof out ? field.width : sizeof out - 1);
        std::memcpy(out, text, n);
        out[n] = '\0';
        return;
    }
    default:
        bounded_copy(out, words_of(field.kind)->word(read_as<uint8_t>(record, field)), sizeof out);
        return;
    }
}

void store_answer(SettingsRecord& record, const EditorField& field, const char* answer) {
    switch (field.kind) {
    case EditorFieldKind::Byte:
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
    default:
        const ChoiceWords* words = words_of(field.kind);
        for (uint8_t i = 0; i < words->count; ++i) {
            if (same_text(answer, words->word(i)) != 0) {
                write_as(record, field, i);
                return;
            }
        }
        return;  // no such word: the field stays as it was
    }
}

bool build_answer_block(const EditorField* fields, std::size_t count,
                        const SettingsRecord& record) {
    AnswerWriter block(scratch_text, SCRATCH_TEXT_SIZE);
    char answer[FIELD_ANSWER_SIZE];
    for (std::size_t i = 0; i < count; ++i) {
        field_answer(record, fields[i], answer);
        block.add(fields[i].name, answer);
    }
    return block.finish();
}

void store_changed_answers(const EditorField* fields, std::size_t count,
                           const SettingsRecord& opened, SettingsRecord& record) {
    char shown[FIELD_ANSWER_SIZE];
    for (std::size_t i = 0; i < count; ++i) {
        const char* answer = editor_answer(static_cast<int>(i));
        if (answer == nullptr) continue;
        field_answer(opened, fields[i], shown);
        if (std::strcmp(answer, shown) == 0) continue;
        store_answer(record, fields[i], answer);
    }
}

SettingsRecord& opened_settings() {
    if (current_channel < 0 || current_channel >= MAX_CHANNELS) return opened_off_line;
    return opened_by_channel[current_channel];
}

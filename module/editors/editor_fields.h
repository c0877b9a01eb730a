// The settings an editor shows, field by field in the order of its form: how
// each is shown as an answer and how an answer is stored back.
#pragma once

#include "store/settings.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class EditorFieldKind : uint8_t {
    Byte,           // unsigned 8-bit number
    Short,          // signed 16-bit number
    Long,           // signed 32-bit number
    Text,           // text, zero-terminated within its width
    PrizeKind,      // index of CREDITS DAYS SPECIAL
    CreditsOrDays,  // index of CREDITS DAYS
    YesNo,          // index of NO YES
    Untold,         // NO YES: NO for 0, YES for any other value (DBINFO)
};

struct EditorField {
    const char* name;
    EditorFieldKind kind;
    uint16_t offset;              // in SettingsRecord
    uint16_t width;               // bytes in SettingsRecord
    const char* label = nullptr;  // as the shipped form labels it
};

// The entry of SettingsRecord's field `name` in an editor's table, with the
// label of its form when given.
#define EDITOR_FIELD(name, kind, ...)                                                              \
    (EditorField{#name, EditorFieldKind::kind, offsetof(SettingsRecord, name),                     \
                 sizeof(SettingsRecord::name) __VA_OPT__(, ) __VA_ARGS__})

// One field of a form with the bounds the form checks: a number's least and
// greatest value, a text's least length; a choice takes its words from its kind.
struct EditorRow {
    EditorField field;
    int32_t min = 0;
    int32_t max = 0;
};

// How many words a choice field has (0: a number or a text), and its word of
// `index` (an index outside the table reads as the first word).
uint8_t choice_word_count(EditorFieldKind kind);
const char* choice_word(EditorFieldKind kind, uint8_t index);
// The index of a choice's word (any case); -1 when it has no such word.
int choice_index(EditorFieldKind kind, const char* word);

// Longest answer text a field gives, its zero included.
constexpr std::size_t FIELD_ANSWER_SIZE = 260;

// The answer the form shows for the field of `record`.
void field_answer(const SettingsRecord& record, const EditorField& field,
                  char (&out)[FIELD_ANSWER_SIZE]);

// Stores an answer: a number in the field's width (its low bits), a text cut
// to its width less one, a choice by its word (no matching word: unchanged).
// A choice field shows the first word for an index outside its table.
void store_answer(SettingsRecord& record, const EditorField& field, const char* answer);

// The answer block of `record` into scratch_text; false when it did not fit.
bool build_answer_block(std::span<const EditorRow> rows, const SettingsRecord& record);

// True when `answer` means what the form showed for `opened`: the same number
// however written ("010000", "+10000" for 10000), the same choice, the same text.
bool means_what_was_shown(const SettingsRecord& opened, const EditorField& field,
                          const char* answer);

// Stores into `record` the answer of every field (by index, from 0) whose value
// differs from what the form showed for `opened`. A field left as shown keeps
// the record's value, so a form held open undoes nothing done meanwhile.
void store_changed_answers(std::span<const EditorRow> rows, const SettingsRecord& opened,
                           SettingsRecord& record);

// The settings as the current channel's editor showed them when it opened.
SettingsRecord& opened_settings();

// The Caller Editor: the Call Award settings on form 43.
#include "editors/editor_fields.h"
#include "editors/editors.h"
#include "frame/module.h"

#include <cstddef>

namespace {

const char* const CALLER_FIELD_LIST =
    "DDAC1(MIN=-1 MAX=2000000000)DDRC1(MIN=0 MAX=2000000000)DDRE1(MIN=0 MAX=2000000000)"
    "DDAW1(ALT=CREDITS ALT=DAYS MULTICHOICE)DDKE1(MIN=1)DDAA1(MIN=0 MAX=2000000000)"
    "DDAC2(MIN=-1 MAX=2000000000)DDRC2(MIN=0 MAX=2000000000)DDRE2(MIN=0 MAX=2000000000)"
    "DDAW2(ALT=CREDITS ALT=DAYS MULTICHOICE)DDKE2(MIN=1)DDAA2(MIN=0 MAX=2000000000)"
    "DDEXEMPT(MIN=1)DONE(ALT=SAVE ALT=QUIT MULTICHOICE)";

// Fields 0..12 of the form, in its order; DONE (13) is the form's own.
const EditorField caller_fields[] = {
    EDITOR_FIELD(DDAC1, Long),          EDITOR_FIELD(DDRC1, Long), EDITOR_FIELD(DDRE1, Long),
    EDITOR_FIELD(DDAW1, CreditsOrDays), EDITOR_FIELD(DDKE1, Text), EDITOR_FIELD(DDAA1, Long),
    EDITOR_FIELD(DDAC2, Long),          EDITOR_FIELD(DDRC2, Long), EDITOR_FIELD(DDRE2, Long),
    EDITOR_FIELD(DDAW2, CreditsOrDays), EDITOR_FIELD(DDKE2, Text), EDITOR_FIELD(DDAA2, Long),
    EDITOR_FIELD(DDEXEMPT, Text),
};
constexpr std::size_t CALLER_FIELD_COUNT = sizeof caller_fields / sizeof caller_fields[0];
static_assert(CALLER_FIELD_COUNT == 13);

}  // namespace

void prepare_caller_editor(int16_t form, int16_t mode) {
    editor_prepare(form, CALLER_FIELD_LIST, mode);
    opened_settings() = settings;
    build_answer_block(caller_fields, CALLER_FIELD_COUNT, settings);
    ChannelArea* area = current_channel_area();
    editor_apply_answers(area->answers, sizeof area->answers, scratch_text);
}

void caller_editor_done(int16_t saved) {
    select_messages(message_file);
    if (editor_control->status == 0) {
        format_message(MSG_FORM_NOT_USED);
    } else if (saved == 0) {
        format_message(MSG_DISCARDED);
    } else {
        select_file(settings_file);
        reload_settings();  // what happened while the form was open stays
        store_changed_answers(caller_fields, CALLER_FIELD_COUNT, opened_settings(), settings);
        store_settings();
        restore_file();
        format_message(MSG_SAVED);
    }
    current_record->module_state = module_state;
    editor_end();
    current_record->substate = 0;
    restore_messages();
}

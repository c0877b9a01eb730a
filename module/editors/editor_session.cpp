// Opening and ending any editor from its definition.
#include "editors/editor_field_list.h"
#include "editors/editor_form.h"
#include "editors/editors.h"
#include "frame/module.h"

namespace {

// editor_prepare, and the answers from `settings` into the channel area.
void prepare_editor(const EditorForm& form) {
    char field_list[FIELD_LIST_SIZE];
    write_field_list(form, field_list, sizeof field_list);  // empty: the form refuses to start
    editor_prepare(form.number, field_list, FULL_SCREEN_MODE);
    opened_settings() = settings;
    build_answer_block(form.rows, settings);
    ChannelArea* area = current_channel_area();
    editor_apply_answers(area->answers, sizeof area->answers, scratch_text);
}

}  // namespace

void open_editor(const EditorForm& form) {
    prepare_editor(form);
    editor_title(form.title);
    editor_apply_defaults(editor_defaults());
    editor_control->form->flags |= form.flags;
    editor_begin(default_field_check, form.done);
}

void editor_done(const EditorForm& form, int16_t saved) {
    select_messages(message_file);
    if (editor_control->status == 0) {
        format_message(MSG_FORM_NOT_USED);
    } else if (saved == 0) {
        format_message(MSG_DISCARDED);
    } else {
        // The stored record as it is now: what happened while the form was
        // open stays, unless the sysop changed the same field.
        select_file(settings_file);
        reload_settings();
        const SettingsRecord stored = settings;
        store_changed_answers(form.rows, opened_settings(), settings);
        if (form.before_save != nullptr) form.before_save(settings);
        store_settings();
        audit_saved_changes(form, stored, settings);
        restore_file();
        format_message(MSG_SAVED);
    }
    current_record->module_state = module_state;
    editor_end();
    current_record->substate = 0;
    restore_messages();
}

#include "editors/editors.h"
#include "frame/module.h"
#include "raffle/raffle.h"

// Sysop menu 2 and 3: the editor opens on the settings as stored now. The
// substate stays SUB_SYSOP_MENU until the done routine hands the line back.
static void open_settings() {
    select_file(settings_file);
    reload_settings();
    restore_file();
}

void start_prize_editor() {
    open_settings();
    prepare_prize_editor(PRIZE_FORM, FULL_SCREEN_MODE);
    editor_title("Prize Editor");
    editor_apply_defaults(editor_defaults());
    editor_control->form->flags |= FORM_CONFIRM_ABANDON;
    editor_begin(default_field_check, prize_editor_done);
}

void start_caller_editor() {
    open_settings();
    prepare_caller_editor(CALLER_FORM, FULL_SCREEN_MODE);
    editor_title("Caller Editor");
    editor_apply_defaults(editor_defaults());
    editor_begin(default_field_check, caller_editor_done);
}

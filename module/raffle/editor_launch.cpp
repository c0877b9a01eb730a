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
    open_editor(prize_editor());
}

void start_caller_editor() {
    open_settings();
    open_editor(caller_editor());
}

#include "frame/module.h"
#include "raffle/raffle.h"

// The full-screen editors arrive with the form engine; until then the sysop
// menu is shown again.
void start_prize_editor() {
    format_message(MSG_SYSOP_MENU);
}
void start_caller_editor() {
    format_message(MSG_SYSOP_MENU);
}

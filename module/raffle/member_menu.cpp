/*
 * Routes each input line by the substate of the current record: the start state picks the sysop or
 * member menu by key, and later lines go to that menu's routine. Those routines prepare output and
 * set the next substate, and on_input sends it once at the end. A result of 0 means the caller
 * left or was refused.
 */
#include "frame/module.h"
#include "raffle/raffle.h"

// The first character of the first word, small letters folded to capitals.
// The word "exit" leaves like X: by its first letter alone it would buy an
// entry, charging a caller who asked to go.
static int command_character() {
    // An empty line gives a letter no menu uses, so it takes the default branch and no word is
    // read.
    if (input_word_count <= 0) return 'Z';
    if (same_text(input_words[0], "exit") != 0) return 'X';
    int c = static_cast<unsigned char>(input_words[0][0]);
    // Small letters drop by 32, so 'e' (101) becomes 'E' (69); digits and capitals lie at or below
    // 90 and pass unchanged.
    return c > 90 ? c - 32 : c;
}

static int16_t member_menu_line() {
    // Asked again on each line, before any command; a refusal has already set the substate and the
    // text.
    if (access_gate() == 1) return 0;
    if (input_word_count <= 0) {
        show_status();
        return 1;
    }
    switch (command_character()) {
    case 'E':
        return buy_entry();
    case 'X':
        format_message(MSG_LEAVING);
        current_record->substate = SUB_START;
        return 0;
    default:
        show_status();
        current_record->substate = SUB_MEMBER_MENU;
        return 1;
    }
}

int16_t sysop_menu_choice() {
    switch (command_character()) {
    case '1':
        show_status();
        current_record->substate = SUB_MEMBER_MENU;
        return 1;
    case '2':
        start_prize_editor();
        return 1;
    case '3':
        start_caller_editor();
        return 1;
    case 'X':
        format_message(MSG_LEAVING);
        return 0;
    default:
        format_message(MSG_SYSOP_MENU);
        return 1;
    }
}

int16_t on_input() {
    select_messages(message_file);
    int16_t result = 1;
    switch (current_record->substate) {
    case SUB_START:
        if (has_key_option(OPT_SYSOP_KEY) != 0) {
            format_message(MSG_SYSOP_MENU);
            current_record->substate = SUB_SYSOP_MENU;
        } else {
            show_status();
            current_record->substate = SUB_MEMBER_MENU;
        }
        break;
    case SUB_MEMBER_MENU:
        result = member_menu_line();
        break;
    case SUB_SYSOP_MENU:
        result = sysop_menu_choice();
        break;
    default:
        break;
    }
    send_output(current_channel);
    return result;
}

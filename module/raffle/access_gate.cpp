/*
 * Decides whether the current caller is let in: 1 means refused, with the reason appended and the
 * substate back at SUB_START. A paying key outweighs a demo key that is not admitted, but not a
 * refused blocked key.
 */
#include "frame/module.h"
#include "raffle/raffle.h"

int16_t access_gate() {
    select_messages(message_file);
    if (has_key_option(OPT_BLOCKED_KEY) == 1 && options.blocked_refused == 1) {
        current_record->substate = SUB_START;
        append_text("Your key has been blocked!  Talk to the Sysop about it...");
        return 1;
    }
    // Both keys are always tested, in this order.
    int demo = has_key_option(OPT_DEMO_KEY);
    int paying = has_key_option(OPT_PAYING_KEY);
    if (demo == 1 && options.demo_admitted != 1 && paying != 1) {
        current_record->substate = SUB_START;
        append_text("Lumbola is for paying members only!");
        return 1;
    }
    return 0;
}

#include "frame/module.h"
#include "raffle/raffle.h"

// Takes the price of an entry; false (message 30 prepared) when it cannot be paid.
static bool take_price() {
    if (settings.DBCHARGE != 1) return true;
    if (settings.DBDAYCRED == 0) {
        if (deduct_credits(int32_t{settings.DBCOST}, 0) != 1) {
            format_message(MSG_CANNOT_PAY, "credits");
            return false;
        }
        return true;
    }
    // Days are compared and lowered as unsigned 16-bit counts; an account
    // holding exactly the price cannot buy.
    uint16_t cost = static_cast<uint16_t>(settings.DBCOST);
    if (current_account->days > cost) {
        current_account->days = static_cast<uint16_t>(current_account->days - cost);
        return true;
    }
    format_message(MSG_CANNOT_PAY, "days");
    return false;
}

int16_t buy_entry() {
    if (settings.DBMULTI != 1 && player_has_entry() == 1) {
        format_message(MSG_ALREADY_ENTERED);
        return 1;
    }
    if (!take_price()) return 1;
    insert_player_entry();
    format_message(MSG_ENTRY_BOUGHT);
    current_record->substate = SUB_START;
    raise_jackpot();
    return 1;
}

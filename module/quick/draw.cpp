/*
 * Runs the Quick Lumbola from a timer that schedules itself again on every path. One tick arms the
 * draw and a later one attempts it; a successful attempt pays one eligible caller and tells the
 * active channels. The steps share their results through the quick state, so the award must be
 * complete before it is announced.
 */
#include "frame/module.h"
#include "quick/channel_walk.h"
#include "quick/quick.h"
#include "raffle/raffle.h"

#include <cstring>

// Returns 1 when paid, 0 when the caller drawn holds neither key. The list must not be empty: for
// a count of 0 the index is still 0, which is no valid entry.
int16_t draw_and_award() {
    build_eligible_list();
    const auto index = static_cast<int32_t>(random_index(quick.eligible_count));
    AccountRecord* account = account_of_channel(quick.eligible[index]);
    bounded_copy(quick.winner_id, account->user_id, sizeof quick.winner_id);

    // Tested first, so a holder of both keys is paid in credits.
    if (account_has_key(account, options.quick_credits_key) != 0) {
        bounded_copy(quick.unit_text, "credits", sizeof quick.unit_text);
        // The pot is paid when it lies within the bounds, both included.
        if (!(int32_t{settings.DCCLOW} <= quick.pot && quick.pot <= int32_t{settings.DCCHI}))
            quick.pot = quick.credit_amount;
        // With bounds 100 and 500, a pot of 500 is paid as it is, while 501 has just been replaced
        // by credit_amount.
        bounded_copy(quick.amount_text, long_to_text(quick.pot), sizeof quick.amount_text);
        add_credits(account->user_id, quick.amount_text, 0);
    } else if (account_has_key(account, options.quick_days_key) != 0) {
        bounded_copy(quick.unit_text, "days", sizeof quick.unit_text);
        quick.pot = quick.days_amount;
        bounded_copy(quick.amount_text, long_to_text(quick.days_amount), sizeof quick.amount_text);
        account->days = add_days(account->days, quick.days_amount);
    } else {
        return 0;
    }
    if (options.audit_quick == 1)
        audit("Quick Lumbola was won.", "QL gave %s %s to %s.", quick.amount_text, quick.unit_text,
              quick.winner_id);
    quick.winner_channel = quick.eligible[index];
    return 1;
}

void announce_winner() {
    walk_active_channels([] {
        // The walk sets other_channel before each call, so only the winner's own channel gets the
        // winner's text.
        const int message =
            other_channel == quick.winner_channel ? MSG_QUICK_WINNER : MSG_QUICK_OTHERS;
        format_message_other(message, quick.winner_id, quick.amount_text, quick.unit_text);
        inject_other();
    });
}

void quick_draw_tick() {
    if (settings.DCQC != 1) {
        schedule(QUICK_OFF_RECHECK_SECONDS, quick_draw_tick);
        return;
    }
    select_messages(message_file);
    build_eligible_list();
    int delay = quick.random_delay;
    bool awarded = false;
    if (quick.armed != 0 && quick.eligible_count != 0 &&
        quick.eligible_count >= int16_t{settings.DCUSERS}) {
        if (draw_and_award() == 1) {
            announce_winner();
            delay = settings.DCTIME;
            quick.armed = 0;
            quick.pot = 0;
            awarded = true;
        }
    }
    // A failed or skipped attempt stays armed and is retried after random_delay. After an award,
    // with DCTIME 300 and random_delay 40, the next tick arms at 300 seconds and the one at 340
    // may draw.
    if (!awarded) {
        delay = quick.random_delay;
        quick.armed = 1;
    }
    restore_messages();
    schedule(delay, quick_draw_tick);
}

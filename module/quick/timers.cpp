/*
 * Keeps the three timers that feed the draw through `quick`: one grows the pot each minute, one
 * sends the advert, and one picks new prize amounts and a new delay every 3 seconds. Each tick
 * schedules itself again even when its feature is off, because a scheduled routine runs once and
 * the timer would otherwise stop for good.
 */
#include "frame/module.h"
#include "quick/channel_walk.h"
#include "quick/quick.h"

#include <limits>

void minute_tick() {
    if (settings.DCQC == 1 && settings.DCCOUNT == 1) {
        select_messages(message_file);
        // Counted afresh so the pot grows by the callers eligible now: 4 of them with a DCADD of 5
        // add 20.
        build_eligible_list();
        // The pot stops at the largest signed 32-bit value instead of wrapping.
        int64_t pot = int64_t{quick.pot} + int64_t{quick.eligible_count} * settings.DCADD;
        if (pot > std::numeric_limits<int32_t>::max()) pot = std::numeric_limits<int32_t>::max();
        quick.pot = static_cast<int32_t>(pot);
        restore_messages();
    }
    schedule(60, minute_tick);
}

void advert_tick() {
    if (settings.DCQC == 1 && settings.DCADVERT > 0) {
        select_messages(message_file);
        walk_active_channels([] {
            AccountRecord* account = account_of_channel(other_channel);
            if (account_has_key(account, options.quick_exclusion_key) == 0) {
                format_message_other(MSG_QUICK_ADVERT);
                inject_other();
            }
        });
        restore_messages();
    }
    schedule(settings.DCADVERT, advert_tick);
}

void amounts_tick() {
    if (settings.DCRTIME > 0) {
        // A zero delay is drawn again, but only for a DCRTIME above 1; with 1 the loop could never
        // end.
        do {
            quick.random_delay = static_cast<uint16_t>(random_below(settings.DCRTIME));
        } while (quick.random_delay == 0 && settings.DCRTIME > 1);
        // A DCRTIME of 1 (only below the editor's minimum) gives a delay of 1.
        if (quick.random_delay == 0) quick.random_delay = 1;
    }
    quick.credit_amount = static_cast<int16_t>(random_below(settings.DCCHI));
    // A low draw is raised to the bound, not repeated: with a DCCLOW of 10, a draw of 3 becomes
    // 10.
    if (quick.credit_amount < settings.DCCLOW) quick.credit_amount = settings.DCCLOW;
    quick.days_amount = static_cast<int16_t>(random_below(settings.DCDHI));
    if (quick.days_amount < settings.DCDLOW) quick.days_amount = settings.DCDLOW;
    schedule(3, amounts_tick);
}

/*
 * Applies one Call Award rule set to the current account: it takes one off the countdown and, at
 * zero, restarts it, pays days or credits, tells the caller and writes an audit entry. Only the
 * countdown goes back into the settings record, and only in memory; on_logon() stores the record
 * afterwards.
 */
#include "awards/awards.h"
#include "frame/module.h"
#include "raffle/raffle.h"
#include <cstring>

int32_t restart_countdown(int32_t base, int32_t spread) {
    // Added in 64 bits, since base and spread may each be near 2000000000 and their sum would
    // overflow int32_t before the cap applies.
    int64_t value = int64_t{base} + random_below_wide(spread);
    if (value > COUNTDOWN_MAX) value = COUNTDOWN_MAX;
    return static_cast<int32_t>(value);
}

// The fields of rule set n, copied out of the packed record and back.
struct RuleSet {
    int32_t countdown, spread, base, amount;
    uint8_t kind;
    char key[21];
};

static RuleSet load_set(int n) {
    RuleSet s{};
    const char* key = n == 1 ? settings.DDKE1 : settings.DDKE2;
    s.countdown = n == 1 ? settings.DDAC1 : settings.DDAC2;
    s.spread = n == 1 ? settings.DDRC1 : settings.DDRC2;
    s.base = n == 1 ? settings.DDRE1 : settings.DDRE2;
    s.amount = n == 1 ? settings.DDAA1 : settings.DDAA2;
    s.kind = n == 1 ? settings.DDAW1 : settings.DDAW2;
    std::memcpy(s.key, key, 20);
    // The copy brings its own zero byte, so a key that fills all 20 characters still ends.
    s.key[20] = '\0';
    return s;
}

static void save_countdown(int n, int32_t countdown) {
    if (n == 1)
        settings.DDAC1 = countdown;
    else
        settings.DDAC2 = countdown;
}

void apply_call_award(int n) {
    RuleSet s = load_set(n);
    // A negative countdown switches the set off. From 3, qualifying calls leave 2, then 1, and the
    // third wins; a stored 0 wins on the next one.
    if (s.countdown < 0 || has_key(s.key) == 0) return;
    if (s.countdown > 0) --s.countdown;
    if (s.countdown != 0) {
        save_countdown(n, s.countdown);
        return;
    }
    save_countdown(n, restart_countdown(s.base, s.spread));

    const char* unit = s.kind != 0 ? "Days" : "Credits";
    if (s.kind != 0)
        current_account->days = add_days(current_account->days, s.amount);
    else
        add_credits(current_account->user_id, long_to_text(s.amount), 0);

    // Both decimal texts come from long_to_text and stay valid together.
    const char* figure = long_to_text(system_data->system_figure);
    const char* amount = long_to_text(s.amount);
    format_message(n == 1 ? MSG_CALL_AWARD_1 : MSG_CALL_AWARD_2, figure, amount, unit);
    send_output(current_channel);
    audit("Call Award was won.", "%s won %s %s today!", current_account->user_id,
          long_to_text(s.amount), unit);
}

/*
 * Does the work of a logon: on_logon() reloads the settings, shows the raffle news, applies both
 * award sets unless the caller holds the exempt key, and stores the settings. The news and the
 * awards change the record in memory, so the reload has to come first and the store last.
 */
#include "awards/awards.h"
#include "frame/module.h"
#include "raffle/raffle.h"

void logon_news() {
    select_messages(message_file);
    // Filled before the key test, because the winner's notice uses it for callers without the news
    // key too.
    bounded_copy(amount_won_text, settings.DBAWON != 0 ? long_to_text(settings.DBAWON) : " ",
                 sizeof amount_won_text);
    char win[sizeof settings.DBWIN + 1], won1[sizeof settings.DBWON1 + 1],
        won[sizeof settings.DBWON + 1];
    field_text(settings.DBWIN, win);
    field_text(settings.DBWON1, won1);
    field_text(settings.DBWON, won);
    if (has_key_option(OPT_NEWS_KEY) == 1) {
        char jackpot[32];
        bounded_copy(jackpot, settings.DBJP != 0 ? long_to_text(settings.DBJP) : " ",
                     sizeof jackpot);
        if (same_text(win, "Nobody") != 0)
            format_message(MSG_NEWS_NO_WINNER, jackpot, won);
        else
            format_message(MSG_NEWS_WINNER, jackpot, won, win, amount_won_text, won1);
        send_output(current_channel);
    }
    if (same_text(win, current_account->user_id) != 0 && settings.DBINFO != 0) {
        format_message(MSG_WINNER_NOTICE, amount_won_text, won1);
        send_output(current_channel);
        // Cleared so that the winner sees the notice once.
        settings.DBINFO = 0;
    }
}

int16_t on_logon() {
    select_file(settings_file);
    reload_settings();
    // The access check runs first, also when the news is switched off.
    if (access_gate() == 0 && options.logon_news == 1) logon_news();
    char exempt[sizeof settings.DDEXEMPT + 1];
    if (has_key(field_text(settings.DDEXEMPT, exempt)) == 0) {
        apply_call_award(1);
        apply_call_award(2);
    }
    store_settings();
    restore_file();
    return 0;
}

/*
 * Prints the raffle's status from `settings` as it stands in memory, without reloading it: last
 * win and jackpot, then the entry price where one is charged, then the days left.
 */
#include "frame/module.h"
#include "raffle/raffle.h"

void show_status() {
    if (settings.DBAWON != 0)
        bounded_copy(amount_won_text, long_to_text(settings.DBAWON), sizeof amount_won_text);
    else
        bounded_copy(amount_won_text, " ", sizeof amount_won_text);
    char jackpot[30];
    bounded_copy(jackpot, settings.DBJP != 0 ? long_to_text(settings.DBJP) : " ", sizeof jackpot);
    // Stored texts are read within their fields only.
    char win[sizeof settings.DBWIN + 1], won1[sizeof settings.DBWON1 + 1],
        won[sizeof settings.DBWON + 1];
    format_message(MSG_STATUS, field_text(settings.DBWIN, win), amount_won_text,
                   field_text(settings.DBWON1, won1), jackpot, field_text(settings.DBWON, won));
    // Only a stored 1 shows the price; 0, or 2 and up, leaves it out.
    if (settings.DBCHARGE == 1)
        format_message(MSG_PRICE, int16_t{settings.DBCOST}, price_unit_word(settings.DBDAYCRED));
    format_message(MSG_DAYS_LEFT, int{settings.DBDAY});
}

/*
 * Counts the raffle down by one day per cleanup and holds the draw when the count reaches 0. With
 * two or more entries one is drawn, the jackpot is paid in credits or days, and the win is
 * published and recorded; with fewer, the entries are dropped unpaid. Either way the player file
 * is emptied and the countdown restarts at DBRESET. Both paths change the shared `settings`, which
 * on_daily_cleanup stores before its closing audits.
 */
#include "frame/module.h"
#include "raffle/public_figures.h"
#include "raffle/raffle.h"

#include <cstring>
#include <string>

static void store_settings_bracketed() {
    // store_settings steps and updates whichever file is selected, so the settings file must be
    // current here.
    select_file(settings_file);
    store_settings();
    restore_file();
}

// Pays the jackpot in days into the winner's record of the user file. The
// board keeps an on-line winner's live record equal to the file.
static void pay_days(const char* winner, int32_t jackpot) {
    RecordFile users = open_file("BBSUSR.DAT", sizeof(AccountRecord));
    select_file(users);
    AccountRecord account;
    // Nonzero means found. The update below rewrites the record this look-up made current, so
    // nothing may move the position in between.
    if (find_record_equal(&account, winner, 0, GET_EQUAL) != 0) {
        account.days = add_days(account.days, jackpot);
        update_record(&account);
    } else {
        audit("LM Winner Unpaid", "%s won %d days but has no account.", winner, jackpot);
    }
    restore_file();
    close_file(users);
}

void draw_winner(int32_t entries) {
    select_file(player_file);
    const int64_t index = random_index(entries);
    step_record(player_buffer, STEP_FIRST);  // the Counter record
    // Index 0 takes one step, to the first entry behind the Counter record; index 2 takes three.
    for (int64_t i = 0; i <= index; ++i)
        step_record(player_buffer, STEP_NEXT);
    restore_file();

    char winner[USER_ID_SIZE + 1];
    // The name is copied out now because reset_player_file overwrites player_buffer with the
    // Counter id.
    field_text(player_buffer->user_id, winner);
    audit("LM was won!!", "%s won this Lumbola", winner);

    const int32_t jackpot = settings.DBJP;
    if (settings.DBDAYCRED == 0)
        add_credits(winner, long_to_text(jackpot), 0);
    else
        pay_days(winner, jackpot);
    publish_held_draw(winner, entries, jackpot);

    set_field_text(settings.DBWIN, winner);
    settings.DBINFO = 1;
    settings.DBAWON = jackpot;
    std::memcpy(settings.DBWON1, settings.DBWON, sizeof settings.DBWON1);
    settings.DBWON1[sizeof settings.DBWON1 - 1] = '\0';
    settings.DBJP = settings.DBSTJP;
    settings.DBDAY = settings.DBRESET;
    store_settings_bracketed();
    // The store above published the old entry count; the store that ends on_daily_cleanup
    // publishes the emptied file.
    reset_player_file();
}

void on_daily_cleanup() {
    if (options.audit_events == 1) audit("LM Event Started", "Lumbola event started.");
    const int32_t entries = count_players();
    audit("People in LM Raffle", "There are %d people in this Raffle so far!", entries);

    // A countdown already at 0 holds the draw now instead of wrapping to 255.
    settings.DBDAY = settings.DBDAY > 0 ? static_cast<uint8_t>(settings.DBDAY - 1) : 0;
    if (settings.DBDAY == 0) {
        if (entries > 1) {
            draw_winner(entries);
        } else {
            reset_player_file();
            audit("Draw Reset", "There were not enough people in the draw!");
            settings.DBDAY = settings.DBRESET;
        }
    }
    store_settings_bracketed();
    audit("LM Countdown Continues!", "LM Days left for the draw : %d", int{settings.DBDAY});

    if (options.audit_collected == 1) {
        // Widened before multiplying: 100000 entries at 30000 make 3000000000, more than 32 bits
        // signed can hold.
        const int64_t collected = int64_t{count_players()} * settings.DBCOST;
        char total[24];
        bounded_copy(total, std::to_string(collected).c_str(), sizeof total);
        audit("LM Collected", "Total Lumbola collected : %s", total);
    }
    if (options.audit_events == 1) audit("LM Event Finished!", "Lumbola Event completed.");
}

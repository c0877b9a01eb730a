/*
 * Supplies the first-start values of the settings record, moves it between its file and the shared
 * `settings`, and turns stored choices into words. Reading brings the timer fields up to their
 * floor, and both routines that write publish the public figures afterwards. reload_settings and
 * store_settings work on the file the caller selected, while raise_jackpot selects and restores it
 * itself.
 */
#include "store/settings.h"

#include "frame/module.h"
#include "raffle/public_figures.h"

#include <algorithm>
#include <cstring>

const char prize_kind_words[PRIZE_KIND_COUNT][10] = {"CREDITS", "DAYS", "SPECIAL"};
const char yes_no_words[YES_NO_COUNT][5] = {"NO", "YES"};

const char* prize_kind_word(uint8_t value) {
    return prize_kind_words[value < PRIZE_KIND_COUNT ? value : PRIZE_KIND_COUNT - 1];
}

const char* winner_untold_word(uint8_t info) {
    return yes_no_words[info != 0 ? 1 : 0];
}

const char* price_unit_word(uint8_t day_cred) {
    return prize_kind_words[day_cred != 0 ? 1 : 0];
}

const char* yes_no_word(uint8_t value) {
    return yes_no_words[value < YES_NO_COUNT ? value : 0];
}

void set_field_text(char* field, std::size_t width, const char* text) {
    // Zeroing first makes null text an empty field. The width test must precede width - 1, which
    // would wrap for a width of 0.
    std::memset(field, 0, width);
    if (text == nullptr || width == 0) return;
    std::size_t n = strnlen(text, width - 1);
    std::memcpy(field, text, n);
}

SettingsRecord default_settings() {
    SettingsRecord r;
    std::memset(&r, 0, sizeof r);
    r.DBTYPE = 0;
    r.DBSTJP = 10000;
    r.DBJP = 10000;
    r.DBRESET = 7;
    // Equal to DBRESET, so the first raffle runs its full length; DBJP likewise starts at DBSTJP.
    r.DBDAY = 7;
    r.DBCHARGE = 1;
    r.DBDAYCRED = 0;
    r.DBCOST = 500;
    r.DBINC = 50;
    r.DBMULTI = 0;
    set_field_text(r.DBWIN, "Nobody");
    r.DBAWON = 0;
    r.DBINFO = 0;
    set_field_text(r.DBWON1, "Nothing Yet");
    set_field_text(r.DBWON, "Nothing Yet");
    r.DCQC = 1;
    r.DCUSERS = 2;
    r.DCCOUNT = 1;
    r.DCADD = 10;
    r.DCCLOW = 100;
    r.DCCHI = 3600;
    r.DCDLOW = 1;
    r.DCDHI = 7;
    r.DCTIME = 1800;
    r.DCRTIME = 900;
    r.DCADVERT = 900;
    // A negative countdown keeps a Call Award off, so neither set pays until the sysop changes
    // this.
    r.DDAC1 = -1;
    r.DDRC1 = 100;
    r.DDRE1 = 1000;
    r.DDAA1 = 3600;
    r.DDAC2 = -1;
    r.DDRC2 = 100;
    r.DDRE2 = 10000;
    r.DDAA2 = 36000;
    r.DDAW1 = 0;
    r.DDAW2 = 0;
    set_field_text(r.DDKE1, "USER");
    set_field_text(r.DDKE2, "USER");
    set_field_text(r.DDEXEMPT, "SYSOP");
    return r;
}

void apply_settings_floor(SettingsRecord& record) {
    // Packed fields are copied out and back rather than bound by reference.
    auto floor2 = [](int16_t v) { return v < 2 ? int16_t{2} : v; };
    record.DCTIME = floor2(record.DCTIME);
    record.DCRTIME = floor2(record.DCRTIME);
    record.DCADVERT = floor2(record.DCADVERT);
}

void reload_settings() {
    step_record(&settings, STEP_FIRST);
    // The floor applies on every reload: a stored value below 2 would
    // otherwise come back with the next logon and reach the timers.
    apply_settings_floor(settings);
}

void store_settings() {
    // Stepping makes the first record current for the update. It reads into the scratch record
    // because reading into `settings` would overwrite the changes about to be stored.
    step_record(&settings_scratch, STEP_FIRST);
    update_record(&settings);
    publish_public_figures();
}

void raise_jackpot() {
    select_file(settings_file);
    // The increase builds on the stored jackpot; changes held only in `settings` are replaced by
    // this read. It also leaves the record current for the update below.
    reload_settings();
    // Summed in 64 bits so it cannot overflow before the cap: 999999980 plus 50 becomes
    // 1000000000, while a stored 1200000000 stays put.
    int64_t jackpot = int64_t{settings.DBJP} + settings.DBINC;
    // The cap only stops growth: a jackpot already above it stays as it is.
    jackpot = std::min(jackpot, std::max<int64_t>(settings.DBJP, JACKPOT_MAX));
    settings.DBJP = static_cast<int32_t>(jackpot);
    update_record(&settings);
    restore_file();
    publish_public_figures();
}

/*
 * Takes the module from load to running: it registers with the host, opens the message and record
 * files, brings the settings into memory, reads the options and starts four timers. The order
 * matters, since the settings need their file open and two of the timers take their first delay
 * from the settings.
 */
#include "frame/module.h"
#include "raffle/public_figures.h"

#include <cstring>
#include <ctime>

// Taking the array by reference keeps sizeof at 21, room for 20 characters and the terminator; a
// plain pointer would give the pointer's size.
static void copy_key_option(char (&field)[21], int option) {
    // A key name longer than 20 characters is cut to fit its field.
    bounded_copy(field, string_option(option), sizeof field);
}

static void read_options() {
    options.blocked_refused = static_cast<int16_t>(yes_no_option(OPT_BLOCK_REFUSES));
    options.demo_admitted = static_cast<int16_t>(yes_no_option(OPT_DEMO_ADMITTED));
    options.logon_news = static_cast<int16_t>(yes_no_option(OPT_LOGON_NEWS));
    options.logoff_notice = static_cast<int16_t>(yes_no_option(OPT_LOGOFF_NOTICE));
    options.audit_collected = static_cast<uint8_t>(yes_no_option(OPT_AUDIT_COLLECTED));
    options.audit_events = static_cast<uint8_t>(yes_no_option(OPT_AUDIT_EVENTS));
    options.audit_quick = static_cast<uint8_t>(yes_no_option(OPT_AUDIT_QUICK));
    copy_key_option(options.quick_days_key, OPT_QUICK_DAYS_KEY);
    copy_key_option(options.quick_exclusion_key, OPT_QUICK_EXCLUDE_KEY);
    copy_key_option(options.quick_credits_key, OPT_QUICK_CREDITS_KEY);
    // The gates read their keys at each test; reading them once here lets the
    // board refuse the start when one is missing from the message file.
    for (int option : {OPT_PAYING_KEY, OPT_NEWS_KEY, OPT_DEMO_KEY, OPT_BLOCKED_KEY, OPT_SYSOP_KEY})
        has_key_option(option);
}

static void load_or_create_settings() {
    select_file(settings_file);
    // Zero means no first record was read, as on a first run with an empty file, so the defaults
    // become the stored record.
    if (step_record(&settings, STEP_FIRST) == 0) {
        settings = default_settings();
        insert_record(&settings);
    }
    reload_settings();
    restore_file();
}

extern "C" __attribute__((visibility("default"))) void _INIT__LUMBOLA() {
    seed_random(static_cast<unsigned>(std::time(nullptr)) & 0xffffu);
    player_buffer = static_cast<PlayerRecord*>(allocate(sizeof(PlayerRecord)));
    declare_channel_area(sizeof(ChannelArea));
    // The name goes in before the record is handed to the host.
    bounded_copy(module_record.name, module_title("QUENDRIL.MDF"), sizeof module_record.name);
    module_state = register_module(&module_record);
    message_file = open_messages("quendril.mcv");
    settings_file = open_file("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH);
    player_file = open_file(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
    load_or_create_settings();
    ensure_counter_record();
    // Runs before DCADVERT and DCTIME are used as timer delays below.
    apply_settings_floor(settings);
    publish_public_figures();
    read_options();
    schedule(60, minute_tick);
    schedule(settings.DCADVERT, advert_tick);
    // Starting unarmed means the first quick tick, after DCTIME seconds, can only arm; a draw
    // comes on a later tick at the earliest.
    quick.pot = 0;
    quick.armed = 0;
    schedule(settings.DCTIME, quick_draw_tick);
    schedule(1, amounts_tick);
}

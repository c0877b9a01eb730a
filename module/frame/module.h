// Lumbola's module-wide state, all in one place. Everything here lives as long
// as the module; nothing is allocated after start-up.
#pragma once

#include "host/quendril_host.h"
#include "store/players.h"
#include "store/settings.h"

#include <cstdint>

// Option values read once at start-up from the message file. Key-name options
// are cut to 20 characters.
struct ModuleOptions {
    int16_t blocked_refused;       // option 5: holders of option 6's key are refused
    int16_t demo_admitted;         // option 12: option 4's key admitted without option 2's
    int16_t logon_news;            // option 13: raffle news and winner's notice at logon
    int16_t logoff_notice;         // option 14: the logoff notice
    uint8_t audit_collected;       // option 15: audit the total collected
    uint8_t audit_events;          // option 16: audit cleanup and shutdown start and end
    uint8_t audit_quick;           // option 17: audit every quick award
    char quick_days_key[21];       // option 9: a quick winner holding it is paid in days
    char quick_exclusion_key[21];  // option 7: holders take no part in the Quick Lumbola
    char quick_credits_key[21];    // option 8: a quick winner holding it is paid in credits
};

// Message-file options, by number.
enum Option : int {
    OPT_PAYING_KEY = 2,         // key of paying members
    OPT_NEWS_KEY = 3,           // key of callers who see the news and logoff notice
    OPT_DEMO_KEY = 4,           // key of non-paying members
    OPT_BLOCK_REFUSES = 5,      // yes/no
    OPT_BLOCKED_KEY = 6,        // key of blocked callers
    OPT_QUICK_EXCLUDE_KEY = 7,  // key
    OPT_QUICK_CREDITS_KEY = 8,  // key
    OPT_QUICK_DAYS_KEY = 9,     // key
    OPT_SYSOP_KEY = 10,         // key of the sysop menu
    OPT_DEMO_ADMITTED = 12,     // yes/no
    OPT_LOGON_NEWS = 13,        // yes/no
    OPT_LOGOFF_NOTICE = 14,     // yes/no
    OPT_AUDIT_COLLECTED = 15,   // yes/no
    OPT_AUDIT_EVENTS = 16,      // yes/no
    OPT_AUDIT_QUICK = 17,       // yes/no
};

// The Quick Lumbola's state, in memory only: a restart loses the pot.
struct QuickDrawState {
    int32_t pot;                     // credits gathered for the next credits award
    uint16_t random_delay;           // seconds to the next attempt once armed
    int16_t days_amount;             // days award of the next draw
    int16_t credit_amount;           // credits award when the pot is out of range
    int16_t eligible[MAX_CHANNELS];  // eligible channels, ascending
    int16_t winner_channel;          // channel of the last winner
    int16_t armed;                   // 1: the next tick attempts a draw
    int16_t eligible_count;          // valid entries of eligible
    char amount_text[10];            // amount of the last award, decimal
    char unit_text[20];              // "credits" or "days"
    char winner_id[30];              // user-id of the last winner
};

extern ModuleRecord module_record;       // what the host calls, slot by slot
extern int16_t module_state;             // state number the host gave the module
extern MessageFile message_file;         // quendril.mcv
extern RecordFile settings_file;         // QUENDDAT.DAT
extern RecordFile player_file;           // QUENDPLY.DAT
extern PlayerRecord* player_buffer;      // the one buffer for player records read
extern SettingsRecord settings;          // live settings
extern SettingsRecord settings_scratch;  // positions the file before a rewrite
extern ModuleOptions options;            // read at start-up
extern QuickDrawState quick;             // the Quick Lumbola
extern char amount_won_text[50];         // DBAWON as text, or " " when 0

// Routines in the module record's slots and the timers, by subsystem.
int16_t on_logon();       // awards/
int16_t on_input();       // raffle/
int16_t on_logoff();      // awards/
void on_daily_cleanup();  // raffle/
void on_shutdown();       // frame/
void minute_tick();       // quick/
void advert_tick();       // quick/
void quick_draw_tick();   // quick/
void amounts_tick();      // quick/

// A random value below n: r * n / 32768 for a fresh r, as in 32 bits.
inline int32_t random_below(int32_t n) {
    return static_cast<int32_t>(static_cast<int64_t>(next_random()) * n / 32768);
}
// A random value in 0..n-1 for any n >= 0: the classic formula up to 32768,
// beyond that an even draw over the whole range combining several draws.
int64_t random_below_wide(int64_t n);
// An even draw of an index in 0..n-1 for any n >= 1: every index is exactly
// equally likely. For draws among entries or callers; n <= 0 gives 0.
int64_t random_index(int64_t n);

extern "C" __attribute__((visibility("default"))) void _INIT__LUMBOLA();

// The settings record: every value the sysop tunes and the running state of
// the raffle (DB fields), the Quick Lumbola (DC) and the Call Award (DD).
// It is the one record of QUENDDAT.DAT, stored byte for byte as laid out here.
#pragma once

#include "host/quendril_host.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SettingsRecord {
    uint8_t DBTYPE;      // kind of raffle prize: index in prize_kind_words (past it: SPECIAL)
    int32_t DBSTJP;      // jackpot a new raffle starts with
    int32_t DBJP;        // current jackpot
    uint8_t DBRESET;     // length of a raffle in days
    uint8_t DBDAY;       // days left until the draw
    uint8_t DBCHARGE;    // entries cost DBCOST: index in yes_no_words
    uint8_t DBDAYCRED;   // price and prize in credits (0) or days (1)
    int16_t DBCOST;      // price of one entry
    int16_t DBINC;       // jackpot increase per entry
    uint8_t DBMULTI;     // a user may hold several entries
    char DBWIN[30];      // last winner's user-id; "Nobody" before any win
    int32_t DBAWON;      // amount the last winner won
    uint8_t DBINFO;      // the last winner has not been told yet (any value but 0)
    char DBWON1[60];     // prize text of the last win
    char DBWON[60];      // prize text of the current raffle
    uint8_t DCQC;        // Quick Lumbola on
    uint8_t DCUSERS;     // eligible callers needed for a quick draw
    uint8_t DCCOUNT;     // the quick pot grows every minute
    int16_t DCADD;       // pot growth per eligible caller and minute
    int16_t DCCLOW;      // least quick award in credits
    int16_t DCCHI;       // greatest quick award in credits
    int16_t DCDLOW;      // least quick award in days
    int16_t DCDHI;       // greatest quick award in days
    int16_t DCTIME;      // seconds from an award to the next arming
    int16_t DCRTIME;     // bound of the random wait before a draw
    int16_t DCADVERT;    // seconds between two adverts
    int32_t DDAC1;       // Call Award 1: qualifying logons left; <0 off
    int32_t DDRC1;       // Call Award 1: spread of the random restart part
    int32_t DDRE1;       // Call Award 1: fixed restart part
    int32_t DDAA1;       // Call Award 1: amount awarded
    int32_t DDAC2;       // Call Award 2: as DDAC1
    int32_t DDRC2;       // Call Award 2: as DDRC1
    int32_t DDRE2;       // Call Award 2: as DDRE1
    int32_t DDAA2;       // Call Award 2: as DDAA1
    uint8_t DDAW1;       // Call Award 1 paid in credits (0) or days (1)
    uint8_t DDAW2;       // Call Award 2 paid in credits (0) or days (1)
    char DDKE1[20];      // key a caller needs to count for award 1
    char DDKE2[20];      // key a caller needs to count for award 2
    char DDEXEMPT[256];  // key whose holders take no part in the Call Award
};
#pragma pack(pop)

// The stored layout, pinned field by field.
static_assert(sizeof(SettingsRecord) == 522);
static_assert(offsetof(SettingsRecord, DBTYPE) == 0);
static_assert(offsetof(SettingsRecord, DBSTJP) == 1);
static_assert(offsetof(SettingsRecord, DBJP) == 5);
static_assert(offsetof(SettingsRecord, DBRESET) == 9);
static_assert(offsetof(SettingsRecord, DBDAY) == 10);
static_assert(offsetof(SettingsRecord, DBCHARGE) == 11);
static_assert(offsetof(SettingsRecord, DBDAYCRED) == 12);
static_assert(offsetof(SettingsRecord, DBCOST) == 13);
static_assert(offsetof(SettingsRecord, DBINC) == 15);
static_assert(offsetof(SettingsRecord, DBMULTI) == 17);
static_assert(offsetof(SettingsRecord, DBWIN) == 18);
static_assert(offsetof(SettingsRecord, DBAWON) == 48);
static_assert(offsetof(SettingsRecord, DBINFO) == 52);
static_assert(offsetof(SettingsRecord, DBWON1) == 53);
static_assert(offsetof(SettingsRecord, DBWON) == 113);
static_assert(offsetof(SettingsRecord, DCQC) == 173);
static_assert(offsetof(SettingsRecord, DCUSERS) == 174);
static_assert(offsetof(SettingsRecord, DCCOUNT) == 175);
static_assert(offsetof(SettingsRecord, DCADD) == 176);
static_assert(offsetof(SettingsRecord, DCCLOW) == 178);
static_assert(offsetof(SettingsRecord, DCCHI) == 180);
static_assert(offsetof(SettingsRecord, DCDLOW) == 182);
static_assert(offsetof(SettingsRecord, DCDHI) == 184);
static_assert(offsetof(SettingsRecord, DCTIME) == 186);
static_assert(offsetof(SettingsRecord, DCRTIME) == 188);
static_assert(offsetof(SettingsRecord, DCADVERT) == 190);
static_assert(offsetof(SettingsRecord, DDAC1) == 192);
static_assert(offsetof(SettingsRecord, DDRC1) == 196);
static_assert(offsetof(SettingsRecord, DDRE1) == 200);
static_assert(offsetof(SettingsRecord, DDAA1) == 204);
static_assert(offsetof(SettingsRecord, DDAC2) == 208);
static_assert(offsetof(SettingsRecord, DDRC2) == 212);
static_assert(offsetof(SettingsRecord, DDRE2) == 216);
static_assert(offsetof(SettingsRecord, DDAA2) == 220);
static_assert(offsetof(SettingsRecord, DDAW1) == 224);
static_assert(offsetof(SettingsRecord, DDAW2) == 225);
static_assert(offsetof(SettingsRecord, DDKE1) == 226);
static_assert(offsetof(SettingsRecord, DDKE2) == 246);
static_assert(offsetof(SettingsRecord, DDEXEMPT) == 266);
// Stored integers are little-endian; the record is copied as it stands.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

constexpr int SETTINGS_RECORD_LENGTH = sizeof(SettingsRecord);

// Choice words, in the order of the editors' ALT words.
constexpr std::size_t PRIZE_KIND_COUNT = 3;
constexpr std::size_t YES_NO_COUNT = 2;
extern const char prize_kind_words[PRIZE_KIND_COUNT][10];  // CREDITS DAYS SPECIAL
extern const char yes_no_words[YES_NO_COUNT][5];           // NO YES

// Word of a stored choice; an index outside the table reads as its first word.
const char* yes_no_word(uint8_t value);
// Word of a stored DBTYPE: CREDITS for 0, DAYS for 1, SPECIAL for any other
// value, as the Prize Editor's save names the prize (it keeps the text typed).
const char* prize_kind_word(uint8_t value);
// Word of a stored DBINFO: NO for 0, YES for any other value, as the logon
// reads it (the last winner not yet told).
const char* winner_untold_word(uint8_t info);
// Word of the unit a stored DBDAYCRED charges and pays: CREDITS for 0, DAYS for
// any other value, as the purchase and the payout read it.
const char* price_unit_word(uint8_t day_cred);

// The record with the values written at the first start.
SettingsRecord default_settings();

// Raises DCTIME, DCRTIME and DCADVERT below 2 to 2 (memory only).
void apply_settings_floor(SettingsRecord& record);

// Reads the first record in physical order into `settings` (floor applied).
// The caller has selected settings_file.
void reload_settings();
// Rewrites the first record in physical order from `settings`, positioning
// the file with settings_scratch. The caller has selected settings_file.
void store_settings();
// Reload, add DBINC to DBJP (growth stops at the editor's largest jackpot; a
// jackpot stored above it is not lowered) and rewrite, in one bracket of its own.
void raise_jackpot();

// A text field of the record, read only within its width (stored bytes are not
// trusted to hold a terminator).
template <std::size_t N> const char* field_text(const char (&field)[N], char (&out)[N + 1]) {
    std::memcpy(out, field, N);
    out[N] = '\0';
    return out;
}
// Copies text into a field, cut to its width less one, rest zeroed.
void set_field_text(char* field, std::size_t width, const char* text);
template <std::size_t N> void set_field_text(char (&field)[N], const char* text) {
    set_field_text(field, N, text);
}

constexpr int32_t JACKPOT_MAX = 1000000000;  // most the Prize Editor accepts

// The player file QUENDPLY.DAT: one Counter record first in physical order,
// then one PlayerRecord per raffle entry bought.
#pragma once

#include "host/quendril_host.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t USER_ID_SIZE = 30;

struct PlayerRecord {
    char user_id[USER_ID_SIZE];  // buyer's user-id; "Counter" in the Counter record
    uint8_t reserved[3000];      // whatever the buyer's channel area held; never read
};
static_assert(sizeof(PlayerRecord) == 3030);
static_assert(offsetof(PlayerRecord, reserved) == 30);

// The module's area of each channel: an entry is built in its first 30 bytes;
// a form keeps its answers in the 3000 bytes behind them.
struct ChannelArea {
    char entry_user_id[USER_ID_SIZE];  // user-id of the entry being bought
    uint8_t answers[3000];             // form answers of the editors
};
static_assert(sizeof(ChannelArea) == 3030);
static_assert(offsetof(ChannelArea, answers) == 30);

constexpr int PLAYER_RECORD_LENGTH = sizeof(PlayerRecord);
constexpr const char* PLAYER_FILE_NAME = "QUENDPLY.DAT";
constexpr const char* VIRGIN_PLAYER_FILE_NAME = "ZORFAPLY.VIR";
constexpr const char* COUNTER_USER_ID = "Counter";

// The current channel's area, as the host hands it to this module.
inline ChannelArea* current_channel_area() {
    return reinterpret_cast<ChannelArea*>(channel_area);
}

// 1 when the current user holds an entry.
int16_t player_has_entry();
// Number of entries: the records behind the Counter record.
int32_t count_players();
// Stores an entry for the current user from the current channel area.
void insert_player_entry();
// Leaves the player file with a fresh Counter record alone.
void reset_player_file();
// Inserts the Counter record into an empty player file.
void ensure_counter_record();
// Slot 8: removes every entry of the account being deleted.
void on_delete_account(const char* user_id);

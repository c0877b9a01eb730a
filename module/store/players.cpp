#include "store/players.h"

#include "frame/module.h"
#include "raffle/public_figures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int16_t player_has_entry() {
    select_file(player_file);
    int r = key_exists(current_account->user_id, 0, KEY_EXISTS_EQUAL);
    restore_file();
    return r == 1 ? 1 : 0;
}

int32_t count_players() {
    // Every record but the first (the Counter record); player_buffer holds the
    // last record and the file stands after it, as after stepping to the end.
    select_file(player_file);
    const int64_t records = count_records(player_buffer);
    restore_file();
    if (records <= 1) return 0;
    return static_cast<int32_t>(std::min<int64_t>(records - 1, INT32_MAX));
}

void insert_player_entry() {
    select_file(player_file);
    ChannelArea* area = current_channel_area();
    // Only the id and its terminator are written; the rest of the area is
    // left as it is and means nothing in the record.
    std::size_t n = strnlen(current_account->user_id, USER_ID_SIZE - 1);
    std::memcpy(area->entry_user_id, current_account->user_id, n);
    area->entry_user_id[n] = '\0';
    insert_record(area);
    restore_file();
}

static void insert_counter_record() {
    std::strcpy(player_buffer->user_id, COUNTER_USER_ID);
    insert_record(player_buffer);
}

// Says why the reset went without ZORFAPLY.VIR: missing, unusable, or (a
// usable file) its records could not be copied.
static void audit_unused_virgin_file() {
    switch (record_file_state(VIRGIN_PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH)) {
    case RECORD_FILE_MISSING:
        audit("LM Reset Warning", "%s missing: player file emptied without it.",
              VIRGIN_PLAYER_FILE_NAME);
        return;
    case RECORD_FILE_UNUSABLE:
        audit("LM Reset Warning",
              "%s unusable (not a record file of %d-byte records): player file emptied "
              "without it.",
              VIRGIN_PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
        return;
    default:
        audit("LM Reset Warning", "%s could not be copied: player file emptied without it.",
              VIRGIN_PLAYER_FILE_NAME);
        return;
    }
}

void reset_player_file() {
    // The board replaces the records inside the call's transaction, so a
    // draw that pays a winner and empties the raffle is one atomic change.
    select_file(player_file);
    if (replace_records(VIRGIN_PLAYER_FILE_NAME) != 1) audit_unused_virgin_file();
    insert_counter_record();
    restore_file();
}

void ensure_counter_record() {
    select_file(player_file);
    if (step_record(player_buffer, STEP_FIRST) == 0) insert_counter_record();
    restore_file();
}

// Deletes, by key, every record with the user-id.
static void delete_by_key(const char* user_id) {
    while (key_exists(user_id, 0, KEY_EXISTS_EQUAL) != 0) {
        if (get_record_equal(player_buffer, user_id, 0, GET_EQUAL) == 0) break;
        if (delete_record() == 0) break;  // the loop always ends
    }
}

// Deletes every record with the user-id behind the first in physical order,
// which is current. A key look-up would find that first one, so this walks.
static void delete_after_first(const char* user_id) {
    char id[USER_ID_SIZE + 1];
    while (step_record(player_buffer, STEP_NEXT) != 0) {
        if (same_text(user_id, field_text(player_buffer->user_id, id)) == 0) continue;
        if (delete_record() == 0) break;  // the position stays: the walk goes on after it
    }
}

void on_delete_account(const char* user_id) {
    select_file(player_file);
    // The first record in physical order is the Counter record and is never
    // deleted, whatever id it carries: a file loaded without a Counter record
    // first holds an entry there, and only that one of the user's stays.
    if (step_record(player_buffer, STEP_FIRST) != 0) {
        char first[USER_ID_SIZE + 1];
        if (same_text(user_id, field_text(player_buffer->user_id, first)) != 0)
            delete_after_first(user_id);
        else
            delete_by_key(user_id);
    }
    restore_file();
    publish_public_figures();
}

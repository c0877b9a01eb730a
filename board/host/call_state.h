// The host data of the call in progress: what the table's data slots point at
// while a module routine runs. One CallState belongs to one Board.
#pragma once

#include "quendril_api.h"

#include <string>
#include <vector>

namespace board {

namespace channels {
class ChannelTable;
}

class CallState {
  public:
    CallState();
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;

    // Points the channel table items at `channels`.
    void bind_channels(channels::ChannelTable& channels);
    // Sets the host data for a call on `channel` (-1: no channel) whose area
    // is `area` (null: a stand-in), with an empty prepared output.
    void begin(channels::ChannelTable& channels, int channel, uint8_t* area);
    // Text a call prepared and did not send never leaks into another call.
    void end();
    // Splits an input line into the words modules see.
    void set_input_line(const std::string& line);

    // What an inner call saves of the outer one and gives back at its end.
    struct Saved {
        int16_t channel;
        ChannelRecord* record;
        AccountRecord* account;
        int16_t word_count;
        char** words;
        uint8_t* area;
        int16_t other;
        ChannelEntry* other_at;
        std::string prepared, prepared_other;
        std::vector<std::string> word_texts;
    };
    Saved save();
    void restore(Saved saved);

    // The host data items, as the table hands them to modules.
    int16_t channel = -1;
    ChannelRecord* record = nullptr;
    AccountRecord* account = nullptr;
    int16_t word_count = 0;
    char** words = nullptr;
    uint8_t* area = nullptr;
    char scratch[SCRATCH_TEXT_SIZE] = {};
    ChannelEntry* entries = nullptr;
    int16_t entry_count = 0;
    int16_t other = 0;
    ChannelEntry* other_at = nullptr;
    EditorControl* control = nullptr;
    SystemData* system = nullptr;

    // The call's prepared output, for the output services.
    std::string prepared;
    std::string prepared_other;

  private:
    void point_words();

    // Stand-ins, so that a routine with no channel (a timer, the daily
    // cleanup) finds valid, empty records behind every pointer.
    ChannelRecord no_record_{};
    AccountRecord no_account_{};
    std::vector<uint8_t> no_area_;
    FormRecord form_record_{};
    EditorControl editor_record_{};
    SystemData system_record_{};
    std::vector<std::string> word_texts_;
    std::vector<char*> word_pointers_;
};

}  // namespace board

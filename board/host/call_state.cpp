#include "host/call_state.h"

#include "host/board.h"
#include "host/message_selection.h"

#include <cstring>
#include <sstream>
#include <vector>

// Host data, as declared in quendril_host.h.
int16_t current_channel = -1;
ChannelRecord* current_record = nullptr;
AccountRecord* current_account = nullptr;
int16_t input_word_count = 0;
char** input_words = nullptr;
uint8_t* channel_area = nullptr;
char scratch_text[SCRATCH_TEXT_SIZE] = {};
ChannelEntry* channel_table = nullptr;
int16_t channel_count = 0;
int16_t other_channel = 0;
ChannelEntry* other_entry = nullptr;
EditorControl* editor_control = nullptr;
SystemData* system_data = nullptr;

namespace board {

namespace {
// Stand-ins so that a routine with no channel (a timer, the daily cleanup)
// finds valid, empty records behind every pointer.
ChannelRecord no_record{};
AccountRecord no_account{};
std::vector<uint8_t> no_area(4096);
FormRecord form_record{};
EditorControl editor_record{};
SystemData system_record{};

std::string prepared, prepared_other;
std::vector<std::string> words;
std::vector<char*> word_pointers;
char* no_words[] = {nullptr};
}  // namespace

std::string& prepared_output() {
    return prepared;
}
std::string& prepared_other_output() {
    return prepared_other;
}

void bind_host_data(Board& board) {
    channel_table = board.channels().entries();
    channel_count = static_cast<int16_t>(board.channels().count());
    editor_record.form = &form_record;
    editor_control = &editor_record;
    system_data = &system_record;
}

void set_input_line(const std::string& line) {
    words.clear();
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    word_pointers.clear();
    for (auto& w : words)
        word_pointers.push_back(w.data());
    word_pointers.push_back(nullptr);
    input_words = word_pointers.data();
    input_word_count = static_cast<int16_t>(words.size());
}

void begin_host_call(Board& board, int channel, int module) {
    prepared.clear();
    prepared_other.clear();
    reset_message_selection();
    bind_host_data(board);
    other_channel = 0;
    other_entry = channel_table;
    current_channel = static_cast<int16_t>(channel);
    input_word_count = 0;
    input_words = no_words;
    if (channel >= 0) {
        channels::Channel& c = board.channels().at(channel);
        current_record = &c.record;
        current_account = c.logged_on ? &c.account : &no_account;
        if (module >= 0 && !c.areas.empty()) {
            const LoadedModule& m = board.modules().at(static_cast<std::size_t>(module));
            channel_area = c.areas.data() + m.area_offset;
        } else {
            channel_area = no_area.data();
        }
    } else {
        std::memset(&no_record, 0, sizeof no_record);
        std::memset(&no_account, 0, sizeof no_account);
        current_record = &no_record;
        current_account = &no_account;
        channel_area = no_area.data();
    }
}

void end_host_call() {
    // Text a call prepared and did not send never leaks into another call.
    prepared.clear();
    prepared_other.clear();
}

void reset_host_data() {
    current_channel = -1;
    current_record = nullptr;
    current_account = nullptr;
    channel_table = nullptr;
    channel_count = 0;
    other_entry = nullptr;
    reset_message_selection();
}

}  // namespace board

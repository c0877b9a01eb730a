#include "host/call_state.h"

#include "channels/channel.h"

#include <cstring>
#include <sstream>

namespace board {

CallState::CallState() : no_area_(4096) {
    editor_record_.form = &form_record_;
    control = &editor_record_;
    system = &system_record_;
    point_words();
}

void CallState::bind_channels(channels::ChannelTable& channels) {
    entries = channels.entries();
    entry_count = static_cast<int16_t>(channels.lines());  // the hall is the board's own
}

void CallState::point_words() {
    word_pointers_.clear();
    for (auto& w : word_texts_)
        word_pointers_.push_back(w.data());
    // The list ends in a null pointer that the count leaves out: for two words the array has three
    // entries and word_count is 2.
    word_pointers_.push_back(nullptr);
    words = word_pointers_.data();
    word_count = static_cast<int16_t>(word_texts_.size());
}

void CallState::set_input_line(const std::string& line) {
    word_texts_.clear();
    std::istringstream in(line);
    for (std::string w; in >> w;)
        word_texts_.push_back(w);
    point_words();
}

void CallState::begin(channels::ChannelTable& channels, int ch, uint8_t* module_area) {
    prepared.clear();
    prepared_other.clear();
    bind_channels(channels);
    other = 0;
    other_at = entries;
    channel = static_cast<int16_t>(ch);
    word_texts_.clear();
    point_words();
    if (ch >= 0) {
        channels::Channel& c = channels.at(ch);
        record = &c.record;
        account = c.logged_on ? &c.account : &no_account_;
        area = module_area != nullptr ? module_area : no_area_.data();
    } else {
        // A routine without a channel may have written into these, so each such call starts from
        // zeroed ones.
        std::memset(&no_record_, 0, sizeof no_record_);
        std::memset(&no_account_, 0, sizeof no_account_);
        record = &no_record_;
        account = &no_account_;
        area = no_area_.data();
    }
}

void CallState::end() {
    prepared.clear();
    prepared_other.clear();
}

CallState::Saved CallState::save() {
    Saved s{channel,
            record,
            account,
            word_count,
            words,
            area,
            other,
            other_at,
            std::move(prepared),
            std::move(prepared_other),
            std::move(word_texts_)};
    // A moved-from string or vector has no defined content, so the inner call's start is made
    // empty explicitly.
    prepared.clear();
    prepared_other.clear();
    word_texts_.clear();
    return s;
}

void CallState::restore(Saved s) {
    channel = s.channel;
    record = s.record;
    account = s.account;
    area = s.area;
    other = s.other;
    other_at = s.other_at;
    prepared = std::move(s.prepared);
    prepared_other = std::move(s.prepared_other);
    word_texts_ = std::move(s.word_texts);
    // The saved word pointers are not put back: the inner call rebuilt the pointer array, and
    // moving short strings can change their addresses.
    point_words();
}

}  // namespace board

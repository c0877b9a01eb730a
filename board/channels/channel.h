// The board's lines: who is on each, the module dialogue state, the module
// areas, and the output held until the call that produced it commits.
#pragma once

#include "channels/held_output.h"
#include "quendril_api.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace board {
struct OpenForm;
}

namespace board::channels {

struct Channel {
    static constexpr int DEFAULT_WIDTH = 80, DEFAULT_HEIGHT = 24;  // without NAWS

    bool logged_on = false;            // a caller has logged on
    AccountRecord account{};           // live account of the caller
    AccountRecord account_snapshot{};  // the account as the file holds it
    bool account_handed_out = false;   // a module saw the live record this call
    ChannelRecord record{};            // module state and substate
    std::vector<uint8_t> areas;        // every module's channel area, side by side
    HeldOutput output;                 // everything the caller is sent, until the commit
    std::time_t since = 0;             // when the caller logged on
    std::string where = "idle";        // where in the board the caller is
    int module = -1;                   // module the caller is in, or -1
    std::shared_ptr<OpenForm> form;    // the full-screen form, while one is open
    int width = DEFAULT_WIDTH, height = DEFAULT_HEIGHT;  // the caller's window

    // Forgets the caller who had the line: its module areas (zeroed, kept at
    // their size), dialogue state and window. Held output is left to
    // HeldOutput::new_caller.
    void forget_caller();
};

class ChannelTable {
  public:
    // `lines` for callers, then `hall` for connections not logged on yet,
    // which the modules do not see.
    void resize(int lines, int hall = 0);
    int lines() const { return lines_; }
    int count() const { return static_cast<int>(channels_.size()); }
    Channel& at(int channel) { return channels_.at(static_cast<std::size_t>(channel)); }
    const Channel& at(int channel) const { return channels_.at(static_cast<std::size_t>(channel)); }
    ChannelEntry* entries() { return entries_.data(); }
    uint16_t channel_class(int channel) const {
        return entries_.at(static_cast<std::size_t>(channel)).channel_class();
    }
    void set_class(int channel, uint16_t c) {
        entries_.at(static_cast<std::size_t>(channel)).set_channel_class(c);
    }
    // Moves what the channel `from` holds (its caller, held output, window,
    // class) to `to`, and what `to` held to `from`.
    void swap(int from, int to);
    // The channel whose caller has this user-id (case aside), or -1; the
    // first such channel when several have it.
    int find_user(const char* user_id) const;
    // Brings the index of find_user up to date for `channel`: to be called
    // whenever its `logged_on` or its account's user-id may have changed.
    void reindex(int channel);
    void size_areas(std::size_t total);

  private:
    void unindex(int channel);

    std::vector<Channel> channels_;
    std::vector<ChannelEntry> entries_;
    int lines_ = 0;
    // The logged-on channels by case-folded user-id, each list in order, and
    // the key each channel is listed under (indexed_ false: none).
    std::unordered_map<std::string, std::vector<int>> by_user_;
    std::vector<std::string> keys_;
    std::vector<bool> indexed_;
};

}  // namespace board::channels

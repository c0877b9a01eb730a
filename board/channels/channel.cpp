/*
 * Keeps the channels and their entries in parallel arrays, with an index from folded user-id to
 * channel numbers that spares find_user() a scan. The index does not follow changes to a channel
 * by itself: reindex() compares the channel's present state with the key it was last listed under
 * and moves it if they differ.
 */
#include "channels/channel.h"

#include <algorithm>
#include <cstring>

namespace board::channels {

void Channel::forget_caller() {
    account = AccountRecord{};
    account_snapshot = AccountRecord{};
    account_handed_out = false;
    record = ChannelRecord{};
    std::fill(areas.begin(), areas.end(), uint8_t{0});
    since = 0;
    where = "idle";
    module = -1;
    width = DEFAULT_WIDTH;
    height = DEFAULT_HEIGHT;
}

namespace {

// A user-id as the board compares it: up to its zero byte or the field's
// end, ASCII letters in lower case.
std::string folded(const char* user_id) {
    // strnlen stops at the field's end, so a user-id that fills the field without a zero byte is
    // not read past it.
    constexpr std::size_t field = sizeof AccountRecord{}.user_id;
    std::string key(user_id, strnlen(user_id, field));
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return key;
}

}  // namespace

void ChannelTable::resize(int lines, int hall) {
    lines_ = lines;
    const auto n = static_cast<std::size_t>(lines + hall);
    // The new channels have empty module areas until size_areas() is called.
    channels_.assign(n, Channel{});
    entries_.assign(n, ChannelEntry{});
    by_user_.clear();
    keys_.assign(n, std::string());
    indexed_.assign(n, false);
}

void ChannelTable::swap(int from, int to) {
    std::swap(channels_.at(static_cast<std::size_t>(from)),
              channels_.at(static_cast<std::size_t>(to)));
    std::swap(entries_.at(static_cast<std::size_t>(from)),
              entries_.at(static_cast<std::size_t>(to)));
    // keys_ and indexed_ belong to the channel number and were not swapped, so they still name the
    // old listings. If "ann" moves from 12 to an idle 3, her list goes from {12} to {3}.
    unindex(from);
    unindex(to);
    reindex(from);
    reindex(to);
}

int ChannelTable::find_user(const char* user_id) const {
    if (user_id == nullptr) return -1;
    const auto found = by_user_.find(folded(user_id));
    // A list in the index is never empty, because unindex() erases it with its last channel; its
    // front is the lowest number.
    return found == by_user_.end() ? -1 : found->second.front();
}

void ChannelTable::unindex(int channel) {
    const auto i = static_cast<std::size_t>(channel);
    if (!indexed_.at(i)) return;
    // Looked up by the remembered key, since the account may already hold another user-id.
    const auto found = by_user_.find(keys_[i]);
    std::vector<int>& list = found->second;
    list.erase(std::find(list.begin(), list.end(), channel));
    if (list.empty()) by_user_.erase(found);
    indexed_[i] = false;
}

void ChannelTable::reindex(int channel) {
    const auto i = static_cast<std::size_t>(channel);
    const Channel& c = channels_.at(i);
    if (!c.logged_on) {
        unindex(channel);
        return;
    }
    std::string key = folded(c.account.user_id);
    if (indexed_[i] && keys_[i] == key) return;
    unindex(channel);
    std::vector<int>& list = by_user_[key];
    // Inserted in ascending order: 5 into {2, 7} gives {2, 5, 7}.
    list.insert(std::lower_bound(list.begin(), list.end(), channel), channel);
    keys_[i] = std::move(key);
    indexed_[i] = true;
}

void ChannelTable::size_areas(std::size_t total) {
    // Bytes already there keep their values; only added ones are zeroed.
    for (auto& c : channels_)
        c.areas.resize(total, 0);
}

}  // namespace board::channels

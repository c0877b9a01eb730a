/*
 * Resets a line's caller state, sizes the channel table and finds callers by user-id; resize must
 * run before size_areas, since it replaces each channel with a fresh one whose areas are empty.
 */
#include "channels/channel.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace board::channels {

// logged_on and form are not touched here.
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

void ChannelTable::resize(int lines) {
    channels_.assign(static_cast<std::size_t>(lines), Channel{});
    entries_.assign(static_cast<std::size_t>(lines), ChannelEntry{});
}

int ChannelTable::find_user(const char* user_id) const {
    if (user_id == nullptr) return -1;
    for (int i = 0; i < count(); ++i) {
        const Channel& c = channels_[static_cast<std::size_t>(i)];
        // The bound keeps the comparison inside the user_id field even when the id fills it
        // without a terminator.
        if (c.logged_on && strncasecmp(c.account.user_id, user_id, sizeof c.account.user_id) == 0)
            return i;
    }
    return -1;
}

void ChannelTable::size_areas(std::size_t total) {
    for (auto& c : channels_)
        c.areas.resize(total, 0);
}

}  // namespace board::channels

#include "channels/channel.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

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

void ChannelTable::resize(int lines, int hall) {
    lines_ = lines;
    channels_.assign(static_cast<std::size_t>(lines + hall), Channel{});
    entries_.assign(static_cast<std::size_t>(lines + hall), ChannelEntry{});
}

void ChannelTable::swap(int from, int to) {
    std::swap(channels_.at(static_cast<std::size_t>(from)),
              channels_.at(static_cast<std::size_t>(to)));
    std::swap(entries_.at(static_cast<std::size_t>(from)),
              entries_.at(static_cast<std::size_t>(to)));
}

int ChannelTable::find_user(const char* user_id) const {
    if (user_id == nullptr) return -1;
    for (int i = 0; i < count(); ++i) {
        const Channel& c = channels_[static_cast<std::size_t>(i)];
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

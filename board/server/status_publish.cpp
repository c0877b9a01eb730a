// The lines' snapshot for the status page and `who`, published from the board's thread.
#include "accounts/account_layout.h"
#include "host/board.h"
#include "server/server.h"

#include <algorithm>
#include <tuple>

namespace board::server {

void Server::publish_status() {
    // Three counters compared: a turn that changed none pays nothing more.
    const std::tuple<uint64_t, uint64_t, uint64_t> changes{lines_changed_, board_.logons_changed(),
                                                           board_.places_changed()};
    if (published_ == changes) return;
    published_ = changes;
    auto snapshot = std::make_shared<lines::StatusSnapshot>();
    snapshot->lines = board_.channels().lines();
    snapshot->lines_in_use = lines_in_use();
    for (int ch = 0; ch < snapshot->lines; ++ch) {
        const auto& c = board_.channels().at(ch);
        if (c.logged_on) snapshot->user_ids.push_back(accounts::user_id(c.account));
    }
    snapshot->on_line = on_line();
    status_.publish(std::move(snapshot));
}

}  // namespace board::server

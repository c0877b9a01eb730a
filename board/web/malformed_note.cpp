/*
 * Holds the log to one line a minute for each proxy: the choice between logging and counting is
 * made under the lock, the writing after it is released.
 */
#include "web/malformed_note.h"

#include "core/log_line.h"

namespace board::web {

void MalformedNote::malformed(const std::string& proxy, const char* header) {
    const auto now = std::chrono::steady_clock::now();
    int more = 0;
    {
        std::lock_guard lock(mutex_);
        auto [it, fresh] = from_.try_emplace(proxy, Since{now});
        if (!fresh && now - it->second.since < std::chrono::minutes(1)) {
            ++it->second.more;
            return;
        }
        // Read before the entry is reset: with reports at 0, 10, 20 and 70 seconds, the last one
        // logs "2 more".
        more = it->second.more;
        it->second = Since{now};
    }
    const std::string since =
        more > 0 ? " (and " + std::to_string(more) + " more since the last line)" : "";
    log_event("web request from proxy %s: its %s header is malformed; taken as the proxy's own%s",
              proxy.c_str(), header, since.c_str());
}

}  // namespace board::web

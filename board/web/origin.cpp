#include "web/origin.h"

#include "web/host_names.h"

namespace board::web {

bool origin_allowed(std::string_view origin, const CallOrigins& allowed) {
    if (origin.empty()) return false;
    for (const auto& listed : allowed.listed)
        if (same_text(origin, listed)) return true;
    // The board's own page: its scheme, then a name it answers to. An
    // https:// page on a plain board (or the other way round) is no page the
    // board served.
    const std::string_view scheme = allowed.https ? "https://" : "http://";
    if (origin.size() <= scheme.size() || !same_text(origin.substr(0, scheme.size()), scheme))
        return false;
    return host_listed(origin.substr(scheme.size()), allowed.hosts, allowed.port);
}

}  // namespace board::web

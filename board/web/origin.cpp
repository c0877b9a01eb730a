#include "web/origin.h"

#include <algorithm>
#include <cctype>

namespace board::web {

namespace {
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

bool origin_allowed(std::string_view origin, std::string_view host,
                    const std::vector<std::string>& listed) {
    if (origin.empty()) return false;
    for (const auto& allowed : listed)
        if (same_text(origin, allowed)) return true;
    // The board's own page: "http://HOST" or "https://HOST", HOST as the
    // request's Host header has it (a proxy passes it on).
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (origin.size() > scheme.size() && same_text(origin.substr(0, scheme.size()), scheme))
            return !host.empty() && same_text(origin.substr(scheme.size()), host);
    }
    return false;
}

}  // namespace board::web

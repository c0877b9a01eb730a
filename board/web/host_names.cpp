/*
 * Decides whether the host a request names is one the board goes by: default_host_names makes a
 * list, and host_listed checks a host against such a list, reading ports with has_port.
 */
#include "web/host_names.h"

#include <algorithm>
#include <cctype>

namespace board::web {

bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

// Whether a listed entry names its port: "name:80", "[::1]:80", not "[::1]".
bool has_port(std::string_view entry) {
    // The last colon of "[::1]" has a bracket after it, so it belongs to the address; a bare "::1"
    // has two colons and no bracket in front, so it names no port either.
    const auto colon = entry.rfind(':');
    return colon != std::string_view::npos && entry.find(']', colon) == std::string_view::npos &&
           (entry.front() == '[' || entry.find(':') == colon);
}
}  // namespace

std::vector<std::string> default_host_names(std::string_view listening) {
    std::vector<std::string> names{std::string(listening)};
    for (const char* loopback : {"localhost", "127.0.0.1", "[::1]"})
        if (!same_text(listening, loopback)) names.emplace_back(loopback);
    return names;
}

bool host_listed(std::string_view host, const std::vector<std::string>& listed,
                 unsigned short port) {
    if (host.empty()) return false;
    const std::string with_port = ":" + std::to_string(port);
    for (const std::string& entry : listed) {
        if (entry.empty()) continue;
        if (same_text(host, entry)) return true;
        // With port 8080 and "localhost" listed, "localhost:8080" has 9 + 5 characters and
        // matches. The size test also keeps both substr calls within host.
        if (!has_port(entry) && host.size() == entry.size() + with_port.size() &&
            same_text(host.substr(0, entry.size()), entry) &&
            host.substr(entry.size()) == with_port)
            return true;
    }
    return false;
}

}  // namespace board::web

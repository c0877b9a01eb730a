#include "web/forwarded.h"

#include "core/ip_network.h"

#include <optional>
#include <vector>

namespace board::web {

namespace {

using Kind = ForwardedFor::Kind;

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// `text` cut at every `separator` outside a quoted string; none when a quote
// is left open.
std::optional<std::vector<std::string_view>> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (quoted && text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && text[i] == separator) {
            parts.push_back(trimmed(text.substr(from, i - from)));
            from = i + 1;
        }
    }
    if (quoted) return std::nullopt;
    parts.push_back(trimmed(text.substr(from)));
    return parts;
}

bool port_text(std::string_view p) {
    if (p.empty() || p.size() > 5) return false;
    for (char c : p)
        if (c < '0' || c > '9') return false;
    return true;
}

// A node: "192.0.2.7", "192.0.2.7:4711", "[2001:db8::1]", "[2001:db8::1]:4711"
// or, in X-Forwarded-For, a bare "2001:db8::1". "unknown" and obfuscated
// names ("_proxy1") name no address.
std::optional<std::string> node_address(std::string_view node) {
    std::string_view host = node;
    if (node.starts_with('[')) {
        const std::size_t close = node.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = node.substr(1, close - 1);
        const std::string_view after = node.substr(close + 1);
        if (!after.empty() && !(after.starts_with(':') && port_text(after.substr(1))))
            return std::nullopt;
        if (host.find(':') == std::string_view::npos) return std::nullopt;  // IPv6 only
    } else if (const std::size_t colon = node.find(':');
               colon != std::string_view::npos &&
               node.find(':', colon + 1) == std::string_view::npos) {
        host = node.substr(0, colon);
        if (!port_text(node.substr(colon + 1))) return std::nullopt;
    }
    const auto a = parse_ip(host);
    if (!a) return std::nullopt;
    return ip_text(*a);
}

// The for= of one element of Forwarded ("for=192.0.2.7;proto=https"); none
// when it has none or it is malformed.
std::optional<std::string> element_for(std::string_view element) {
    const auto pairs = split(element, ';');
    if (!pairs) return std::nullopt;
    std::optional<std::string> found;
    for (std::string_view pair : *pairs) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0) return std::nullopt;
        std::string_view name = pair.substr(0, eq), value = pair.substr(eq + 1);
        const bool is_for = name.size() == 3 && (name[0] | 0x20) == 'f' &&
                            (name[1] | 0x20) == 'o' && (name[2] | 0x20) == 'r';
        if (!is_for) continue;
        if (found) return std::nullopt;  // for= twice in one element
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.find_first_of("\"\\") != std::string_view::npos) return std::nullopt;
        found = node_address(value);
        if (!found) return std::nullopt;
    }
    return found;
}

}  // namespace

ForwardedFor forwarded_for(std::string_view forwarded, std::string_view x_forwarded_for,
                           const std::function<bool(std::string_view address)>& trusted) {
    const bool is_forwarded = !trimmed(forwarded).empty();
    const std::string_view header = is_forwarded ? forwarded : x_forwarded_for;
    if (trimmed(header).empty()) return {};
    const auto elements = split(header, ',');
    if (!elements) return {Kind::malformed, {}};
    // From the right: the proxies' own additions, up to the first that names
    // an address none of them has.
    std::string leftmost;
    for (auto it = elements->rbegin(); it != elements->rend(); ++it) {
        const std::optional<std::string> address =
            is_forwarded ? element_for(*it) : node_address(*it);
        if (!address) return {Kind::malformed, {}};
        if (!trusted(*address)) return {Kind::address, *address};
        leftmost = *address;
    }
    // Proxies all the way: the first of them is as near the caller as it gets.
    return {Kind::address, leftmost};
}

}  // namespace board::web

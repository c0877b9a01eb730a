#include "config/setting_keys.h"

#include "accounts/account_layout.h"
#include "accounts/keys.h"
#include "core/ip_network.h"
#include "core/shown_text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <vector>

namespace board::config {

namespace {

using Read = std::function<std::string(const toml::node&, Settings&)>;

// "name" of letters, digits, '-' and '.', or "[IPv6]"; then ":port" or not.
bool valid_host(std::string_view h) {
    std::size_t end = 0;
    if (h.starts_with('[')) {
        end = h.find(']');
        if (end == std::string_view::npos || end < 3) return false;
        in6_addr buffer{};
        if (inet_pton(AF_INET6, std::string(h.substr(1, end - 1)).c_str(), &buffer) != 1)
            return false;
        ++end;
    } else {
        while (end < h.size() &&
               (std::isalnum(static_cast<unsigned char>(h[end])) || h[end] == '-' || h[end] == '.'))
            ++end;
        if (end == 0) return false;
    }
    if (end == h.size()) return true;
    const std::string_view port = h.substr(end + 1);
    if (h[end] != ':' || port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

template <class T> Read integer(T Settings::*field, T low, T high) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<int64_t>();
        if (!v || *v < static_cast<int64_t>(low) || *v > static_cast<int64_t>(high))
            return "must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        s.*field = static_cast<T>(*v);
        return {};
    };
}

// A number of threads from 0 to `high`, or "auto".
Read threads_or_auto(int Settings::*field, int high) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        if (auto word = n.value_exact<std::string>(); word && *word == "auto") {
            s.*field = IO_THREADS_AUTO;
            return {};
        }
        auto v = n.value_exact<int64_t>();
        if (!v || *v < 0 || *v > high)
            return "must be \"auto\" or a whole number from 0 to " + std::to_string(high);
        s.*field = static_cast<int>(*v);
        return {};
    };
}

Read text(std::string Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<std::string>();
        if (!v) return "must be a text in quotes";
        s.*field = *v;
        return {};
    };
}

Read boolean(bool Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<bool>();
        if (!v) return "must be true or false";
        s.*field = *v;
        return {};
    };
}

// A list of origins, "http://host[:port]" or "https://host[:port]", as a
// browser sends them in its Origin header.
Read origin_list(std::vector<std::string> Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        const toml::array* list = n.as_array();
        const char* why = "must be a list of origins in quotes ([\"https://bbs.example.org\"])";
        if (list == nullptr) return why;
        std::vector<std::string> origins;
        for (const toml::node& item : *list) {
            auto v = item.value_exact<std::string>();
            if (!v || !(v->starts_with("http://") || v->starts_with("https://")) ||
                v->find_first_of("/ ", v->find("//") + 2) != std::string::npos ||
                v->size() <= v->find("//") + 2)
                return why;
            origins.push_back(*v);
        }
        s.*field = std::move(origins);
        return {};
    };
}

// A list of host names as a Host header has them: "name", "name:port",
// "1.2.3.4", "[::1]", "[::1]:port".
Read host_list(std::vector<std::string> Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        const toml::array* list = n.as_array();
        const char* why = "must be a list of host names in quotes, each with or without a port "
                          "([\"bbs.example.org\", \"[::1]:8080\"])";
        if (list == nullptr) return why;
        std::vector<std::string> hosts;
        for (const toml::node& item : *list) {
            auto v = item.value_exact<std::string>();
            if (!v || !valid_host(*v)) return why;
            hosts.push_back(*v);
        }
        s.*field = std::move(hosts);
        return {};
    };
}

// An IPv4 or IPv6 address (with its scope, "fe80::1%eth0"), not a host name:
// the board listens on it, and a name would be looked up anew at every start.
bool listen_address(const std::string& text) {
    in6_addr buffer{};
    const std::string bare = text.substr(0, text.find('%'));
    return inet_pton(AF_INET, text.c_str(), &buffer) == 1 ||
           inet_pton(AF_INET6, bare.c_str(), &buffer) == 1;
}

// One such address in quotes, or a list of them.
Read ip_addresses(std::vector<std::string> Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        const char* why = "must be an IPv4 or IPv6 address in quotes (\"127.0.0.1\", \"::1\") or "
                          "a list of them";
        std::vector<std::string> addresses;
        if (auto one = n.value_exact<std::string>()) {
            addresses.push_back(*one);
        } else if (const toml::array* list = n.as_array(); list && !list->empty()) {
            for (const toml::node& item : *list) {
                auto v = item.value_exact<std::string>();
                if (!v) return why;
                addresses.push_back(*v);
            }
        } else {
            return why;
        }
        for (const std::string& a : addresses)
            if (!listen_address(a)) return why;
        s.*field = std::move(addresses);
        return {};
    };
}

// A list of addresses or networks ("10.0.0.0/8", "fd00::/8").
Read network_list(std::vector<std::string> Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        const char* why = "must be a list of addresses or networks in quotes "
                          "([\"127.0.0.1\", \"::1\", \"10.0.0.0/8\"])";
        const toml::array* list = n.as_array();
        if (list == nullptr) return why;
        std::vector<std::string> networks;
        for (const toml::node& item : *list) {
            auto v = item.value_exact<std::string>();
            if (!v || !parse_network(*v)) return why;
            networks.push_back(*v);
        }
        s.*field = std::move(networks);
        return {};
    };
}

// A time of day "HH:MM", 00:00 to 23:59.
Read time_of_day(int Settings::*hour, int Settings::*minute) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<std::string>();
        int h = -1, m = -1, length = 0;
        if (!v || std::sscanf(v->c_str(), "%2d:%2d%n", &h, &m, &length) != 2 ||
            static_cast<std::size_t>(length) != v->size() || v->size() < 4 || h < 0 || h > 23 ||
            m < 0 || m > 59)
            return "must be a time \"HH:MM\" from \"00:00\" to \"23:59\"";
        s.*hour = h;
        s.*minute = m;
        return {};
    };
}

// Key names by the rules of the command line's --keys.
Read key_list(std::string Settings::*field) {
    return [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<std::string>();
        if (!v) return "must be a text in quotes, key names separated by commas";
        const std::vector<std::string> keys = accounts::split_keys(*v);
        for (const auto& k : keys)
            if (!accounts::valid_key_name(k))
                return "holds \"" + shown_text(k) +
                       "\", not a key name (1 to 20 letters, digits, '-' and '_')";
        std::string joined = accounts::join_keys(keys);
        if (joined.size() >= accounts::KEYS_SIZE)
            return "holds too many keys (" + std::to_string(accounts::KEYS_SIZE - 1) +
                   " characters at most)";
        s.*field = std::move(joined);
        return {};
    };
}

// The keys a caller who signs up starts with: never the sysop's, which would
// give anyone who calls the sysop's rights.
Read signup_keys(std::string Settings::*field) {
    const Read keys = key_list(field);
    return [=](const toml::node& n, Settings& s) -> std::string {
        if (std::string why = keys(n, s); !why.empty()) return why;
        if (accounts::holds_key(s.*field, accounts::SYSOP_KEY))
            return std::string("holds \"") + accounts::SYSOP_KEY +
                   "\", the sysop's key: every caller who signs up would get the sysop's rights";
        return {};
    };
}

}  // namespace

std::span<const SettingKey> setting_keys() {
    using S = Settings;
    static const std::vector<SettingKey> keys = {
        {"", "address", ip_addresses(&S::addresses)},
        {"", "port", integer(&S::port, MIN_PORT, MAX_PORT)},
        {"", "lines", integer(&S::lines, MIN_LINES, MAX_LINES)},
        {"", "idle_minutes", integer(&S::idle_minutes, 1, 1440)},
        {"", "logon_minutes", integer(&S::logon_minutes, 1, 1440)},
        {"", "cleanup", time_of_day(&S::cleanup_hour, &S::cleanup_minute)},
        {"", "failed_logons", integer(&S::failed_logons, 1, 100)},
        {"", "logon_lockout_failures", integer(&S::logon_lockout_failures, 1, 1000)},
        {"", "logon_lockout_seconds", integer(&S::logon_lockout_seconds, 1, 86400)},
        {"", "signups_per_hour", integer(&S::signups_per_hour, 0, 1000)},
        {"", "taken_user_ids", integer(&S::taken_user_ids, 1, 100)},
        {"", "output_limit", integer<std::size_t>(&S::output_limit, 4096, std::size_t{1} << 30)},
        {"", "logons_in_progress", integer(&S::logons_in_progress, 1, 1024)},
        {"", "logons_waiting", integer(&S::logons_waiting, 0, 4096)},
        {"", "connections_per_address", integer(&S::connections_per_address, 1, 1024)},
        {"", "silence_seconds", integer(&S::silence_seconds, 1, 3600)},
        {"", "logon_slots", integer(&S::logon_slots, 0, 4096)},
        {"", "disk_reserve_mib", integer(&S::disk_reserve_mib, 0, 1 << 20)},
        {"", "io_threads", threads_or_auto(&S::io_threads, MAX_IO_THREADS)},
        {"", "trusted_proxies", network_list(&S::trusted_proxies)},
        {"", "proxy_protocol", boolean(&S::proxy_protocol)},
        {"new_user", "credits", integer<int64_t>(&S::new_user_credits, 0, int64_t{1} << 62)},
        {"new_user", "days", integer(&S::new_user_days, 0, 65535)},
        {"new_user", "keys", signup_keys(&S::new_user_keys)},
        {"backup", "folder", text(&S::backup_folder)},
        {"backup", "keep", integer(&S::backup_keep, 1, 1000)},
        {"ssh", "enabled", boolean(&S::ssh_enabled)},
        {"ssh", "port", integer(&S::ssh_port, MIN_PORT, MAX_PORT)},
        {"ssh", "banner_seconds", integer(&S::ssh_banner_seconds, 1, 3600)},
        {"ssh", "handshake_seconds", integer(&S::ssh_handshake_seconds, 1, 3600)},
        {"ssh", "proxy_protocol", boolean(&S::ssh_proxy_protocol)},
        {"web", "enabled", boolean(&S::web_enabled)},
        {"web", "port", integer(&S::web_port, MIN_PORT, MAX_PORT)},
        {"web", "name", text(&S::web_name)},
        {"web", "certificate", text(&S::web_certificate)},
        {"web", "key", text(&S::web_key)},
        {"web", "origins", origin_list(&S::web_origins)},
        {"web", "hosts", host_list(&S::web_hosts)},
        {"web", "user_ids", boolean(&S::web_user_ids)},
        {"web", "xterm_modules", text(&S::xterm_modules)},
        {"web", "xterm_files", text(&S::xterm_files)},
    };
    return keys;
}

}  // namespace board::config

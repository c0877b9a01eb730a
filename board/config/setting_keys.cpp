/*
 * Holds the list of what board.toml may contain and, for each setting, how its value is checked,
 * stored and written back. Small builders take a pointer to a member of Settings and return a
 * reader, a writer and a text of what is accepted. A reader returns an empty string once the value
 * is stored, or the reason it refuses, worded to follow the key's name. load runs the readers and
 * default_file_text the writers. What a writer gives must pass its own reader, since a first start
 * reads the file it has just written.
 */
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
using Write = std::function<std::string(const Settings&)>;

// A text as a TOML basic string: in quotes, with '"', '\' and control
// characters escaped.
std::string toml_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // The cast in the test above keeps UTF-8 whole: where char is signed, bytes from 0x80
            // up are negative and would count as below 0x20. An escape takes 6 characters and the
            // ending zero, so 8 are enough.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Items a and b give ["a", "b"], and no items give []. The opening bracket makes size 1 the sign
// that nothing has been added yet, so a comma comes only before later items.
std::string toml_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items)
        out += (out.size() > 1 ? ", " : "") + toml_string(item);
    return out + "]";
}

// "name" of letters, digits, '-' and '.', or "[IPv6]"; then ":port" or not.
bool valid_host(std::string_view h) {
    // end moves to the first character after the name, where the text must stop or a port begin.
    // For "[::1]:8080" it is 4 at the closing bracket, then 5 at the colon, and port is "8080".
    std::size_t end = 0;
    if (h.starts_with('[')) {
        end = h.find(']');
        // Below 3 there are fewer than two characters between the brackets, and the shortest IPv6
        // address, "::", has two.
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
    // end is less than h.size() here, so h[end] exists and the port may start at the very end of
    // the text: "localhost:" gives an empty one, which is refused.
    const std::string_view port = h.substr(end + 1);
    if (h[end] != ':' || port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    // At most five digits get this far, so the number is 99999 at most and std::stoi cannot
    // overflow; 0 and 65536 upwards are refused below.
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

// A whole number from low to high, both included. The lambdas copy what they use, because they
// outlive this call in the list of setting_keys(). field points to a member, not into one object,
// so the same pair serves the defaults being written and the Settings being read. T must come out
// the same from the field and both bounds; output_limit and credits name it outright, as their
// lower bounds are plain ints.
template <class T> SettingValue integer(T Settings::*field, T low, T high) {
    const std::string accepted =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        // value_exact converts nothing: for port, 2323.0 and "2323" are refused just as 70000 is,
        // and load reports "port must be a whole number from 1 to 65535".
        auto v = n.value_exact<int64_t>();
        // Compared in 64 bits before the cast: cast first, 4294967297 would wrap to 1 in an int
        // and pass for a port.
        if (!v || *v < static_cast<int64_t>(low) || *v > static_cast<int64_t>(high))
            return "must be " + accepted;
        s.*field = static_cast<T>(*v);
        return {};
    };
    return {read, [=](const Settings& s) { return std::to_string(s.*field); }, accepted};
}

// A number of threads from 0 to `high`, or "auto".
SettingValue threads_or_auto(int Settings::*field, int high) {
    const std::string accepted = "\"auto\" or a whole number from 0 to " + std::to_string(high);
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        if (auto word = n.value_exact<std::string>(); word && *word == "auto") {
            s.*field = IO_THREADS_AUTO;
            return {};
        }
        auto v = n.value_exact<int64_t>();
        // IO_THREADS_AUTO is -1, so a typed -1 must fail here: a file asks for that value by the
        // word alone. A text other than "auto" also ends here, as it holds no number.
        if (!v || *v < 0 || *v > high) return "must be " + accepted;
        s.*field = static_cast<int>(*v);
        return {};
    };
    Write write = [=](const Settings& s) {
        return s.*field == IO_THREADS_AUTO ? toml_string("auto") : std::to_string(s.*field);
    };
    return {read, write, accepted};
}

// Takes the text as it is, the empty one included: "" is how folder turns the daily backups off.
// What the text means is not looked at here; a setting with further rules needs its own check, as
// load has for the backup folder.
SettingValue text(std::string Settings::*field) {
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<std::string>();
        if (!v) return "must be a text in quotes";
        s.*field = *v;
        return {};
    };
    return {read, [=](const Settings& s) { return toml_string(s.*field); }, "a text in quotes"};
}

// Only TOML's bare true and false are taken: 1, "true" and "yes" are refused.
SettingValue boolean(bool Settings::*field) {
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<bool>();
        if (!v) return "must be true or false";
        s.*field = *v;
        return {};
    };
    return {read, [=](const Settings& s) { return s.*field ? "true" : "false"; }, "true or false"};
}

// The writer that origins, hosts and trusted_proxies share. An empty list comes out as [], which
// their readers take.
Write list(std::vector<std::string> Settings::*field) {
    return [=](const Settings& s) { return toml_list(s.*field); };
}

// A list of origins, "http://host[:port]" or "https://host[:port]", as a
// browser sends them in its Origin header.
SettingValue origin_list(std::vector<std::string> Settings::*field) {
    const std::string accepted = "a list of origins in quotes ([\"https://bbs.example.org\"])";
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        const toml::array* items = n.as_array();
        if (items == nullptr) return "must be " + accepted;
        // Items gather in a list of their own and replace the setting only once all have passed,
        // so a bad third item does not leave the first two behind. host_list and network_list do
        // the same.
        std::vector<std::string> origins;
        for (const toml::node& item : *items) {
            auto v = item.value_exact<std::string>();
            // The scheme is tested first, so the later tests can count on finding its slashes.
            // With https they stand at 6 and the host begins at 8; a slash or a space from there
            // on is refused, even a closing slash. The last test wants something after them: a
            // bare http scheme has size 7, which is 5 + 2, and fails.
            if (!v || !(v->starts_with("http://") || v->starts_with("https://")) ||
                v->find_first_of("/ ", v->find("//") + 2) != std::string::npos ||
                v->size() <= v->find("//") + 2)
                return "must be " + accepted;
            origins.push_back(*v);
        }
        s.*field = std::move(origins);
        return {};
    };
    return {read, list(field), accepted};
}

// A list of host names as a Host header has them: "name", "name:port",
// "1.2.3.4", "[::1]", "[::1]:port".
SettingValue host_list(std::vector<std::string> Settings::*field) {
    const std::string accepted = "a list of host names in quotes, each with or without a port "
                                 "([\"bbs.example.org\", \"[::1]:8080\"])";
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        const toml::array* items = n.as_array();
        if (items == nullptr) return "must be " + accepted;
        std::vector<std::string> hosts;
        for (const toml::node& item : *items) {
            auto v = item.value_exact<std::string>();
            if (!v || !valid_host(*v)) return "must be " + accepted;
            hosts.push_back(*v);
        }
        s.*field = std::move(hosts);
        return {};
    };
    return {read, list(field), accepted};
}

// An IPv4 or IPv6 address (with its scope, "fe80::1%eth0"), not a host name:
// the board listens on it, and a name would be looked up anew at every start.
bool listen_address(const std::string& text) {
    in6_addr buffer{};
    const std::string bare = text.substr(0, text.find('%'));
    return inet_pton(AF_INET, text.c_str(), &buffer) == 1 ||
           inet_pton(AF_INET6, bare.c_str(), &buffer) == 1;
}

// One such address in quotes, or a list of them; one is written bare.
SettingValue ip_addresses(std::vector<std::string> Settings::*field) {
    const std::string accepted =
        "an IPv4 or IPv6 address in quotes (\"127.0.0.1\", \"::1\") or a list of them";
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        std::vector<std::string> addresses;
        if (auto one = n.value_exact<std::string>()) {
            addresses.push_back(*one);
        } else if (const toml::array* items = n.as_array(); items && !items->empty()) {
            for (const toml::node& item : *items) {
                auto v = item.value_exact<std::string>();
                if (!v) return "must be " + accepted;
                addresses.push_back(*v);
            }
        } else {
            // An empty list ends here too, as a number does: with no address the board would have
            // nowhere to listen.
            return "must be " + accepted;
        }
        for (const std::string& a : addresses)
            if (!listen_address(a)) return "must be " + accepted;
        s.*field = std::move(addresses);
        return {};
    };
    Write write = [=](const Settings& s) {
        return (s.*field).size() == 1 ? toml_string((s.*field)[0]) : toml_list(s.*field);
    };
    return {read, write, accepted};
}

// A list of addresses or networks ("10.0.0.0/8", "fd00::/8").
SettingValue network_list(std::vector<std::string> Settings::*field) {
    const std::string accepted = "a list of addresses or networks in quotes "
                                 "([\"127.0.0.1\", \"::1\", \"10.0.0.0/8\"])";
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        const toml::array* items = n.as_array();
        if (items == nullptr) return "must be " + accepted;
        std::vector<std::string> networks;
        for (const toml::node& item : *items) {
            auto v = item.value_exact<std::string>();
            // parse_network is asked only whether it can read the item; the text itself is kept,
            // so the writer gives back what was typed.
            if (!v || !parse_network(*v)) return "must be " + accepted;
            networks.push_back(*v);
        }
        s.*field = std::move(networks);
        return {};
    };
    return {read, list(field), accepted};
}

// A time of day "HH:MM", 00:00 to 23:59.
SettingValue time_of_day(int Settings::*hour, int Settings::*minute) {
    const std::string accepted = "a time \"HH:MM\" from \"00:00\" to \"23:59\"";
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<std::string>();
        // length stays 0 unless the whole pattern is matched. It needs its own test, because
        // sscanf does not count %n in the 2 it returns.
        int h = -1, m = -1, length = 0;
        // The match must reach the end of the text: "05:30x" gives a length of 5 against a size of
        // 6 and is refused. "5:30" gives 4 and 4 and is taken, to be written as "05:30"; "24:00"
        // fails on the hour.
        if (!v || std::sscanf(v->c_str(), "%2d:%2d%n", &h, &m, &length) != 2 ||
            static_cast<std::size_t>(length) != v->size() || v->size() < 4 || h < 0 || h > 23 ||
            m < 0 || m > 59)
            return "must be " + accepted;
        s.*hour = h;
        s.*minute = m;
        return {};
    };
    Write write = [=](const Settings& s) {
        char clock[16];
        // Two digits each, so the defaults 5 and 0 come out as "05:00". The quotes added below are
        // needed: a bare time is another type in TOML, not the text the reader asks for.
        std::snprintf(clock, sizeof clock, "%02d:%02d", s.*hour, s.*minute);
        return toml_string(clock);
    };
    return {read, write, accepted};
}

// Key names by the rules of the command line's --keys.
SettingValue key_list(std::string Settings::*field) {
    Read read = [=](const toml::node& n, Settings& s) -> std::string {
        auto v = n.value_exact<std::string>();
        if (!v) return "must be a text in quotes, key names separated by commas";
        const std::vector<std::string> keys = accounts::split_keys(*v);
        for (const auto& k : keys)
            if (!accounts::valid_key_name(k))
                return "holds \"" + shown_text(k) +
                       "\", not a key name (1 to 20 letters, digits, '-' and '_')";
        // The joined form is both measured and stored, not the text as typed, so the limit applies
        // to the very string that the setting keeps.
        std::string joined = accounts::join_keys(keys);
        if (joined.size() >= accounts::KEYS_SIZE)
            return "holds too many keys (" + std::to_string(accounts::KEYS_SIZE - 1) +
                   " characters at most)";
        s.*field = std::move(joined);
        return {};
    };
    return {read, [=](const Settings& s) { return toml_string(s.*field); },
            "a text in quotes, key names (1 to 20 letters, digits, '-' and '_') separated by "
            "commas, " +
                std::to_string(accounts::KEYS_SIZE - 1) + " characters at most"};
}

// The keys a caller who signs up starts with: never the sysop's, which would
// give anyone who calls the sysop's rights.
SettingValue signup_keys(std::string Settings::*field) {
    SettingValue keys = key_list(field);
    // A copy of key_list's reader, taken before keys.read is replaced by one that calls it. The
    // writer of key_list stays as it is.
    const Read read = keys.read;
    keys.read = [=](const toml::node& n, Settings& s) -> std::string {
        // The inner reader runs first, since the test below looks at the keys it has stored in s.
        // When that test refuses, s already holds them; load returns no Settings once a problem is
        // noted, so they go no further.
        if (std::string why = read(n, s); !why.empty()) return why;
        if (accounts::holds_key(s.*field, accounts::SYSOP_KEY))
            return std::string("holds \"") + accounts::SYSOP_KEY +
                   "\", the sysop's key: every caller who signs up would get the sysop's rights";
        return {};
    };
    keys.accepted += std::string(", never ") + accounts::SYSOP_KEY;
    return keys;
}

}  // namespace

// A new setting takes a member with its default in Settings and a row here: section ("" for the
// top), key, value, description. The section must also stand in setting_sections(), or
// default_file_text would leave the row out although it can be read. Rows of a section are written
// in this order. Descriptions carry no "# ", which is put before each of their lines on writing.
// The list is built at the first call and kept, so spans and views into it stay valid.
std::span<const SettingKey> setting_keys() {
    using S = Settings;
    // clang-format off
    static const std::vector<SettingKey> keys = {
        {"", "address", ip_addresses(&S::addresses),
         "Where callers connect. Keep 127.0.0.1 unless the board is meant to be\n"
         "reached from other machines. A list ([\"127.0.0.1\", \"::1\"]) listens on\n"
         "each address, for every way in."},
        {"", "port", integer(&S::port, MIN_PORT, MAX_PORT),
         "The telnet port, on each address."},
        {"", "lines", integer(&S::lines, MIN_LINES, MAX_LINES),
         "How many callers can be on line at once."},
        {"", "idle_minutes", integer(&S::idle_minutes, 1, 1440),
         "A caller who types nothing for this many minutes is logged off. Telnet\n"
         "commands a terminal sends by itself are not typing."},
        {"", "logon_minutes", integer(&S::logon_minutes, 1, 1440),
         "A caller who has not logged on (or signed up) this many minutes after\n"
         "connecting is told so and disconnected, typing or not."},
        {"", "cleanup", time_of_day(&S::cleanup_hour, &S::cleanup_minute),
         "The daily cleanup (the Lumbola draw among others), local time, \"HH:MM\"."},
        {"", "failed_logons", integer(&S::failed_logons, 1, 100),
         "Wrong passwords allowed before the caller is disconnected."},
        {"", "logon_lockout_failures", integer(&S::logon_lockout_failures, 1, 1000),
         "Password guessing. Each failed logon makes the board wait longer before it\n"
         "answers the next logon to that user-id or from that address (a quarter\n"
         "second, doubling up to eight seconds), however many connections ask at\n"
         "once. After logon_lockout_failures of them, logons from that address, and\n"
         "to that user-id from that address, are refused for logon_lockout_seconds,\n"
         "and the audit trail says so once. From elsewhere the user-id still logs on."},
        {"", "logon_lockout_seconds", integer(&S::logon_lockout_seconds, 1, 86400),
         "How long logons are refused once logon_lockout_failures is reached."},
        {"", "signups_per_hour", integer(&S::signups_per_hour, 0, 1000),
         "Sign-ups allowed from one address within an hour (0: nobody can sign up)."},
        {"", "taken_user_ids", integer(&S::taken_user_ids, 1, 100),
         "User-ids a caller may choose at sign-up and find taken before the caller is\n"
         "disconnected. Each one also counts as a failed logon from the address."},
        {"", "output_limit", integer<std::size_t>(&S::output_limit, 4096, std::size_t{1} << 30),
         "Bytes of output queued for a caller who does not read before the caller\n"
         "is dropped."},
        {"", "logons_in_progress", integer(&S::logons_in_progress, 1, 1024),
         "Password checks running at once; further logons wait their turn."},
        {"", "logons_waiting", integer(&S::logons_waiting, 0, 4096),
         "Password checks that wait their turn, each caller told to wait a moment;\n"
         "past these, a logon is told that the board is busy (0: no waiting)."},
        {"", "connections_per_address", integer(&S::connections_per_address, 1, 1024),
         "Connections that have not logged on yet, from one address (an IPv6 address\n"
         "counts by its /64), over telnet, SSH and the web together; a further one is\n"
         "refused at once."},
        {"", "silence_seconds", integer(&S::silence_seconds, 1, 3600),
         "A connection that sends nothing at all for this many seconds is closed."},
        {"", "logon_slots", integer(&S::logon_slots, 0, 4096),
         "Connections that are logging on wait here, beside the lines, and take a line\n"
         "only once their caller has logged on: lines are for callers. Past three\n"
         "quarters full, new connections are turned away at random, the more the fuller\n"
         "it is. 0: a connection takes a line at once, logged on or not."},
        {"", "disk_reserve_mib", integer(&S::disk_reserve_mib, 0, 1 << 20),
         "MiB kept free on the disk of this directory. Below it no call of a module\n"
         "that may write starts (entering one, a line typed to it, its timers, the\n"
         "daily cleanup), nor any logon or sign-up; callers on line are told so in one\n"
         "line, the log says so once, and what only reads goes on. Once space is\n"
         "freed the board goes on by itself. 0: no reserve."},
        {"", "io_threads", threads_or_auto(&S::io_threads, MAX_IO_THREADS),
         "Threads that carry the callers' bytes (sockets, telnet, TLS, WebSocket\n"
         "framing, SSH's crypto) beside the board's own thread, which runs the\n"
         "modules and the database one call at a time. \"auto\": the machine's cores,\n"
         "at most 4; 0: the board's thread carries them too."},
        {"", "trusted_proxies", network_list(&S::trusted_proxies),
         "Proxies in front of the board, by address or network (\"10.0.0.0/8\"), e.g.\n"
         "[\"127.0.0.1\", \"::1\"] for a reverse proxy on this machine. From these the\n"
         "web takes the caller's address from Forwarded or X-Forwarded-For; from\n"
         "others those headers are ignored. Every limit per address, the audit\n"
         "trail and the log then see the caller's address, not the proxy's."},
        {"", "proxy_protocol", boolean(&S::proxy_protocol),
         "Telnet connections come through a TCP proxy that starts each with a PROXY\n"
         "header (version 1 or 2) naming the caller. Only trusted_proxies may\n"
         "connect then, and a connection without the header is refused."},
        {"new_user", "credits", integer<int64_t>(&S::new_user_credits, 0, int64_t{1} << 62),
         "The credits a new caller starts with."},
        {"new_user", "days", integer(&S::new_user_days, 0, 65535),
         "The days of membership a new caller starts with."},
        {"new_user", "keys", signup_keys(&S::new_user_keys),
         "The keys a new caller starts with, comma-separated. With keys = \"\" a new\n"
         "caller gets none of the keys that admit to the modules until the sysop has\n"
         "looked at the account and given them:\n"
         "quendril-board user set USERID --keys USER"},
        {"backup", "folder", text(&S::backup_folder),
         "Where the daily backups go, a folder relative to this directory or\n"
         "absolute; not the root, this directory or a folder inside it but its\n"
         "backups/. folder = \"\" turns the daily backups off."},
        {"backup", "keep", integer(&S::backup_keep, 1, 1000),
         "Daily backups kept; the oldest beyond these are removed."},
        {"ssh", "enabled", boolean(&S::ssh_enabled),
         "Whether the board serves SSH (serve --no-ssh turns it off for a run)."},
        {"ssh", "port", integer(&S::ssh_port, MIN_PORT, MAX_PORT),
         "The SSH port, on the addresses above."},
        {"ssh", "banner_seconds", integer(&S::ssh_banner_seconds, 1, 3600),
         "A client that has not sent its greeting this many seconds after connecting\n"
         "is closed."},
        {"ssh", "handshake_seconds", integer(&S::ssh_handshake_seconds, 1, 3600),
         "A client whose key exchange is not done this many seconds after connecting\n"
         "is closed."},
        {"ssh", "proxy_protocol", boolean(&S::ssh_proxy_protocol),
         "As proxy_protocol above, for SSH."},
        {"web", "enabled", boolean(&S::web_enabled),
         "Whether the board serves the web (serve --no-web turns it off for a run)."},
        {"web", "port", integer(&S::web_port, MIN_PORT, MAX_PORT),
         "The web port, on the addresses above."},
        {"web", "name", text(&S::web_name),
         "The pages' title."},
        {"web", "certificate", text(&S::web_certificate),
         "With certificate and key (PEM files, relative to this directory or\n"
         "absolute) the web is HTTPS; behind a reverse proxy that does TLS, leave\n"
         "them out. Both or neither."},
        {"web", "key", text(&S::web_key),
         "The private key of the certificate, a PEM file."},
        {"web", "origins", origin_list(&S::web_origins),
         "Pages besides the board's own that may open a call, by origin\n"
         "(\"https://bbs.example.org\" when a proxy serves the board under that name)."},
        {"web", "hosts", host_list(&S::web_hosts),
         "The names the board answers to: a call whose Host header names another is\n"
         "refused (a page of another site may have pointed its name at this address).\n"
         "A name without a port stands for itself with or without the web port.\n"
         "Empty: the address above, localhost, 127.0.0.1 and [::1]. Behind a proxy,\n"
         "the public name ([\"bbs.example.org\"])."},
        {"web", "user_ids", boolean(&S::web_user_ids),
         "Whether the status page shows the user-ids of the callers on line."},
        {"web", "xterm_modules", text(&S::xterm_modules),
         "Where the installation keeps xterm.js as modules (Debian: node-xterm)."},
        {"web", "xterm_files", text(&S::xterm_files),
         "Where the installation keeps xterm.js's style and fit add-on (Debian:\n"
         "libjs-xterm)."},
    };
    // clang-format on
    return keys;
}

// Written in this order, and the top must come first: in TOML a key below a [section] line belongs
// to that section, so the telnet port written after [web] would be read as the web's. read_section
// takes its sections from setting_keys() instead, so one listed here without any key would be
// written at a first start and then refused as unknown.
std::span<const SettingSection> setting_sections() {
    static const std::vector<SettingSection> sections = {
        {"", "The board's settings. Lumbola's own settings live in its forms and in\n"
             "quendril.msg; this file is the board's."},
        {"new_user", "What a caller who signs up starts with."},
        {"backup", "A daily backup, taken right after the daily cleanup into\n"
                   "folder/board-YYYYmmdd-HHMMSS."},
        {"ssh", "The same board over SSH, on the address above. Callers log on with their\n"
                "user-id as the SSH user name and their password (or a key the sysop added:\n"
                "quendril-board user set USERID --ssh-key-file FILE); user name \"new\" signs\n"
                "up. The host key is made at the first start: ssh_host_ed25519_key."},
        {"web", "The same board in a web browser, on the address above: a terminal page at\n"
                "http://ADDRESS:PORT/ and a status page at /status (/status.json for tools)."},
    };
    return sections;
}

}  // namespace board::config

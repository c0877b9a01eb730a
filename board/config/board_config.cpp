#include "config/board_config.h"
#include "config/backup_folder.h"

#include "config/nearest_name.h"
#include "config/setting_keys.h"
#include "core/shown_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace board::config {

std::string default_file_text() {
    return R"(# The board's settings. Lumbola's own settings live in its forms and in
# quendril.msg; this file is the board's.

# Where callers connect. Keep 127.0.0.1 unless the board is meant to be
# reached from other machines. A list (["127.0.0.1", "::1"]) listens on
# each address, for every way in.
address = "127.0.0.1"
port = 2323

# How many callers can be on line at once (1 to 1024).
lines = 32

# A caller who types nothing for this many minutes is logged off. Telnet
# commands a terminal sends by itself are not typing.
idle_minutes = 10

# A caller who has not logged on (or signed up) this many minutes after
# connecting is told so and disconnected, typing or not.
logon_minutes = 2

# The daily cleanup (the Lumbola draw among others), local time, "HH:MM".
cleanup = "05:00"

# Wrong passwords allowed before the caller is disconnected.
failed_logons = 3

# Password guessing. Each failed logon makes the board wait longer before it
# answers the next logon to that user-id or from that address (a quarter
# second, doubling up to eight seconds), however many connections ask at
# once. After logon_lockout_failures of them, logons from that address, and
# to that user-id from that address, are refused for logon_lockout_seconds,
# and the audit trail says so once. From elsewhere the user-id still logs on.
logon_lockout_failures = 10
logon_lockout_seconds = 900

# Sign-ups allowed from one address within an hour (0: nobody can sign up).
signups_per_hour = 3

# User-ids a caller may choose at sign-up and find taken before the caller is
# disconnected. Each one also counts as a failed logon from the address.
taken_user_ids = 5

# Bytes of output queued for a caller who does not read before the caller
# is dropped.
output_limit = 262144

# Password checks running at once; further logons wait their turn.
logons_in_progress = 16

# Password checks that wait their turn, each caller told to wait a moment;
# past these, a logon is told that the board is busy (0: no waiting).
logons_waiting = 256

# Connections that have not logged on yet, from one address (an IPv6 address
# counts by its /64), over telnet, SSH and the web together; a further one is
# refused at once.
connections_per_address = 4

# A connection that sends nothing at all for this many seconds is closed.
silence_seconds = 20

# Connections that are logging on wait here, beside the lines, and take a line
# only once their caller has logged on: lines are for callers. Past three
# quarters full, new connections are turned away at random, the more the fuller
# it is. 0: a connection takes a line at once, logged on or not.
logon_slots = 512

# MiB kept free on the disk of this directory. Below it no call of a module
# that may write starts (entering one, a line typed to it, its timers, the
# daily cleanup), nor any logon or sign-up; callers on line are told so in one
# line, the log says so once, and what only reads goes on. Once space is
# freed the board goes on by itself. 0: no reserve.
disk_reserve_mib = 64

# Threads that carry the callers' bytes (sockets, telnet, TLS, WebSocket
# framing, SSH's crypto) beside the board's own thread, which runs the
# modules and the database one call at a time. "auto": the machine's cores,
# at most 4; 0: the board's thread carries them too.
io_threads = "auto"

# Proxies in front of the board, by address or network ("10.0.0.0/8"), e.g.
# ["127.0.0.1", "::1"] for a reverse proxy on this machine. From these the
# web takes the caller's address from Forwarded or X-Forwarded-For; from
# others those headers are ignored. Every limit per address, the audit
# trail and the log then see the caller's address, not the proxy's.
trusted_proxies = []

# Telnet connections come through a TCP proxy that starts each with a PROXY
# header (version 1 or 2) naming the caller. Only trusted_proxies may
# connect then, and a connection without the header is refused.
proxy_protocol = false

[new_user]
# What a caller who signs up starts with. With keys = "" a new caller gets
# none of the keys that admit to the modules until the sysop has looked at
# the account and given them: quendril-board user set USERID --keys USER
credits = 1000
days = 30
keys = "USER"

[backup]
# A daily backup, taken right after the daily cleanup into
# folder/board-YYYYmmdd-HHMMSS (a folder relative to this directory, or
# absolute). folder = "" turns the daily backups off. The oldest beyond
# keep are removed.
folder = "backups"
keep = 7

[ssh]
# The same board over SSH, on the address above. Callers log on with their
# user-id as the SSH user name and their password (or a key the sysop added:
# quendril-board user set USERID --ssh-key-file FILE); user name "new" signs
# up. The host key is made at the first start: ssh_host_ed25519_key.
enabled = true
port = 2222
# A client that has not sent its greeting this many seconds after connecting
# is closed.
banner_seconds = 10
# A client whose key exchange is not done this many seconds after connecting
# is closed.
handshake_seconds = 30
# As proxy_protocol above, for SSH.
proxy_protocol = false

[web]
# The same board in a web browser, on the address above: a terminal page at
# http://ADDRESS:PORT/ and a status page at /status (/status.json for tools).
# With certificate and key (PEM files, relative to this directory or
# absolute) it is HTTPS; behind a reverse proxy that does TLS, leave them out.
enabled = true
port = 8080
name = "The board"
certificate = ""
key = ""
# Pages besides the board's own that may open a call, by origin
# ("https://bbs.example.org" when a proxy serves the board under that name).
origins = []
# The names the board answers to: a call whose Host header names another is
# refused (a page of another site may have pointed its name at this address).
# A name without a port stands for itself with or without the web port.
# Empty: the address above, localhost, 127.0.0.1 and [::1]. Behind a proxy,
# the public name (["bbs.example.org"]).
hosts = []
# Whether the status page shows the user-ids of the callers on line.
user_ids = false
# Where the installation keeps xterm.js (Debian: node-xterm, libjs-xterm).
xterm_modules = "/usr/share/nodejs/xterm/lib"
xterm_files = "/usr/share/javascript/xterm"
)";
}

namespace {

// A refusal at a line of the file; the first by line is the one reported.
struct Problem {
    std::size_t line = 0;
    std::string why;
};

std::size_t line_of(const toml::source_region& where) {
    return where.begin.line;
}

std::vector<std::string_view> names_in(std::string_view section) {
    std::vector<std::string_view> names;
    for (const SettingKey& k : setting_keys())
        if (k.section == section) names.push_back(k.name);
    return names;
}

std::vector<std::string_view> section_names() {
    std::vector<std::string_view> names;
    for (const SettingKey& k : setting_keys())
        if (!k.section.empty() && std::find(names.begin(), names.end(), k.section) == names.end())
            names.push_back(k.section);
    return names;
}

std::string did_you_mean(std::string_view typed, const std::vector<std::string_view>& known,
                         const char* open, const char* close) {
    const std::string near = nearest_name(typed, known);
    return near.empty() ? std::string() : " (did you mean " + (open + near) + close + "?)";
}

// Reads the keys of one section (the top of the file for ""), noting every
// key it does not know and every value it refuses.
void read_section(const toml::table& table, std::string_view section, Settings& s,
                  std::vector<Problem>& problems) {
    const std::vector<std::string_view> known = names_in(section);
    const std::vector<std::string_view> sections = section_names();
    const std::string in = section.empty() ? "" : " in [" + std::string(section) + "]";
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        const auto setting =
            std::find_if(setting_keys().begin(), setting_keys().end(), [&](const SettingKey& k) {
                return k.section == section && k.name == name;
            });
        if (setting != setting_keys().end()) {
            if (std::string why = setting->read(node, s); !why.empty())
                problems.push_back({line_of(node.source()), std::string(name) + " " + why});
            continue;
        }
        const bool is_section = section.empty() && node.is_table();
        const bool known_section =
            is_section && std::find(sections.begin(), sections.end(), name) != sections.end();
        if (known_section) {
            read_section(*node.as_table(), name, s, problems);
        } else if (is_section) {
            problems.push_back({line_of(key.source()), "unknown section [" + shown_text(name) +
                                                           "]" +
                                                           did_you_mean(name, sections, "[", "]")});
        } else {
            problems.push_back({line_of(key.source()), "unknown key \"" + shown_text(name) + "\"" +
                                                           in +
                                                           did_you_mean(name, known, "\"", "\"")});
        }
    }
}

}  // namespace

Result<Settings> load(const std::filesystem::path& data_dir) {
    const auto file = data_dir / "board.toml";
    if (!std::filesystem::exists(file)) {
        std::ofstream f(file);
        f << default_file_text();
        if (!f) return failure(file.string() + ": cannot be written");
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    toml::parse_result parsed = toml::parse(text.str(), file.string());
    if (!parsed) {
        const auto& e = parsed.error();
        return failure("board.toml:" + std::to_string(e.source().begin.line) + ": " +
                       printable_text(e.description()));
    }
    Settings s;
    std::vector<Problem> problems;
    read_section(parsed.table(), "", s, problems);
    if (!s.backup_folder.empty()) {
        if (std::string why = refuse_backup_folder(data_dir, s.backup_folder); !why.empty()) {
            const toml::node* folder = parsed.table()["backup"]["folder"].node();
            problems.push_back({folder ? line_of(folder->source()) : 0, "folder " + why});
        }
    }
    if (!problems.empty()) {
        const auto first =
            std::min_element(problems.begin(), problems.end(),
                             [](const Problem& a, const Problem& b) { return a.line < b.line; });
        return failure("board.toml:" + std::to_string(first->line) + ": " + first->why);
    }
    return s;
}

}  // namespace board::config

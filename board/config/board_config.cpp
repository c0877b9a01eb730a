#include "config/board_config.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace board::config {

std::string default_file_text() {
    return R"(# The board's settings. Lumbola's own settings live in its forms and in
# quendril.msg; this file is the board's.

# Where callers connect. Keep 127.0.0.1 unless the board is meant to be
# reached from other machines.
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
# second, doubling up to eight seconds). After logon_lockout_failures of
# them, logons to that user-id or from that address are refused for
# logon_lockout_seconds, and the audit trail says so once.
logon_lockout_failures = 10
logon_lockout_seconds = 900

# Sign-ups allowed from one address within an hour (0: nobody can sign up).
signups_per_hour = 3

# Bytes of output queued for a caller who does not read before the caller
# is dropped.
output_limit = 262144

# Password checks running at once; further logons wait their turn.
logons_in_progress = 16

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
# absolute). Empty: no daily backup. The oldest beyond keep are removed.
folder = ""
keep = 7
)";
}

namespace {

template <class T> Status read_int(const toml::table& t, const char* key, T& out, T low, T high) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return {};
    auto v = n->value<int64_t>();
    if (!v || *v < static_cast<int64_t>(low) || *v > static_cast<int64_t>(high)) {
        return failure("board.toml:" + std::to_string(n->source().begin.line) + ": " + key +
                       " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high));
    }
    out = static_cast<T>(*v);
    return {};
}

Status read_text(const toml::table& t, const char* key, std::string& out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return {};
    auto v = n->value<std::string>();
    if (!v) {
        return failure("board.toml:" + std::to_string(n->source().begin.line) + ": " + key +
                       " must be a text in quotes");
    }
    out = *v;
    return {};
}

// The first failure of a list of reads, in order; ok when none failed.
template <class... Reads> Status first_failure(Reads&&... reads) {
    Status result;
    ((result.ok() ? void(result = reads()) : void()), ...);
    return result;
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
                       std::string(e.description()));
    }
    const toml::table& t = parsed.table();
    Settings s;
    std::string cleanup;
    if (Status read = first_failure(
            [&] { return read_text(t, "address", s.address); },
            [&] { return read_int(t, "port", s.port, MIN_PORT, MAX_PORT); },
            [&] { return read_int(t, "lines", s.lines, MIN_LINES, MAX_LINES); },
            [&] { return read_int(t, "idle_minutes", s.idle_minutes, 1, 1440); },
            [&] { return read_int(t, "logon_minutes", s.logon_minutes, 1, 1440); },
            [&] { return read_int(t, "failed_logons", s.failed_logons, 1, 100); },
            [&] {
                return read_int(t, "logon_lockout_failures", s.logon_lockout_failures, 1, 1000);
            },
            [&] { return read_int(t, "logon_lockout_seconds", s.logon_lockout_seconds, 1, 86400); },
            [&] { return read_int(t, "signups_per_hour", s.signups_per_hour, 0, 1000); },
            [&] {
                return read_int<std::size_t>(t, "output_limit", s.output_limit, 4096,
                                             std::size_t{1} << 30);
            },
            [&] { return read_int(t, "logons_in_progress", s.logons_in_progress, 1, 1024); },
            [&] { return read_text(t, "cleanup", cleanup); });
        !read)
        return failure(read.error());
    if (!cleanup.empty()) {
        int h = -1, m = -1;
        char extra = 0;
        if (std::sscanf(cleanup.c_str(), "%d:%d%c", &h, &m, &extra) != 2 || h < 0 || h > 23 ||
            m < 0 || m > 59)
            return failure("board.toml: cleanup must be a time \"HH:MM\"");
        s.cleanup_hour = h;
        s.cleanup_minute = m;
    }
    if (const toml::table* nu = t["new_user"].as_table()) {
        if (Status read = first_failure(
                [&] {
                    return read_int<int64_t>(*nu, "credits", s.new_user_credits, 0,
                                             int64_t{1} << 62);
                },
                [&] { return read_int(*nu, "days", s.new_user_days, 0, 65535); },
                [&] { return read_text(*nu, "keys", s.new_user_keys); });
            !read)
            return failure(read.error());
    }
    if (const toml::table* b = t["backup"].as_table()) {
        if (Status read =
                first_failure([&] { return read_text(*b, "folder", s.backup_folder); },
                              [&] { return read_int(*b, "keep", s.backup_keep, 1, 1000); });
            !read)
            return failure(read.error());
    }
    return s;
}

}  // namespace board::config

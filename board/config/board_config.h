// The board's own settings, board.toml in the data directory.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace board::config {

// The bounds of the settings that both board.toml and the command line take,
// so that the two accept the same values. Port 0 (any free port) is refused:
// callers must find the board where the sysop said it is.
inline constexpr int MIN_PORT = 1, MAX_PORT = 65535;
inline constexpr int MIN_LINES = 1, MAX_LINES = 1024;
inline constexpr int IO_THREADS_AUTO = -1, MAX_IO_THREADS = 64;

struct Settings {
    // Where every front end listens: one or more IPv4 or IPv6 addresses.
    std::vector<std::string> addresses = {"127.0.0.1"};
    int port = 2323;
    int lines = 32;         // callers on line at once (1 to 1024)
    int idle_minutes = 10;  // an idle caller is logged off after this
    int logon_minutes = 2;  // a caller not logged on by then is disconnected
    int cleanup_hour = 5;   // daily cleanup, local time
    int cleanup_minute = 0;
    int64_t new_user_credits = 1000;  // what a new caller starts with
    int new_user_days = 30;
    std::string new_user_keys = "USER";
    int failed_logons = 3;                  // wrong passwords before a disconnect
    int logon_lockout_failures = 10;        // failed logons from an address (to a user-id)
    int logon_lockout_seconds = 900;        // ... before its logons are refused this long
    int signups_per_hour = 3;               // sign-ups from one address
    int taken_user_ids = 5;                 // taken user-ids chosen at sign-up before a disconnect
    std::size_t output_limit = 256 * 1024;  // bytes queued for a slow reader
    int logons_in_progress = 16;            // password checks running at once
    int logons_waiting = 256;               // further checks waiting their turn
    int connections_per_address = 4;        // not yet logged on, from one address or IPv6 /64
    int silence_seconds = 20;               // a connection that sends nothing is closed after this
    int logon_slots = 512;                  // connections logging on at once, beside the lines
    int disk_reserve_mib = 64;              // kept free on the data directory's disk
    // Threads that carry the callers' bytes beside the board's own thread;
    // IO_THREADS_AUTO: the machine's cores, at most 4. 0: none, the board's
    // thread carries them too.
    int io_threads = IO_THREADS_AUTO;
    // Proxies (addresses or networks "ADDRESS/BITS") whose word on the
    // caller's address is taken: the web's Forwarded and X-Forwarded-For, and
    // the PROXY header on telnet and SSH.
    std::vector<std::string> trusted_proxies;
    bool proxy_protocol = false;  // every telnet connection starts with a PROXY header
    // The daily backup's folder, after the cleanup; empty: none.
    std::string backup_folder = "backups";
    int backup_keep = 7;              // daily backups kept, the oldest pruned
    bool ssh_enabled = true;          // the SSH front end, beside telnet
    int ssh_port = 2222;              // on the same address
    int ssh_banner_seconds = 10;      // an SSH client that sends nothing is closed after this
    int ssh_handshake_seconds = 30;   // an SSH key exchange not done by then is closed
    bool ssh_proxy_protocol = false;  // every SSH connection starts with a PROXY header
    // The web front end: a terminal page, a status page.
    bool web_enabled = true;
    int web_port = 8080;                 // on the same address
    std::string web_name = "The board";  // the pages' title
    std::string web_certificate;         // PEM files for HTTPS; both or neither
    std::string web_key;
    std::vector<std::string> web_origins;  // pages allowed to call besides the board's own
    std::vector<std::string> web_hosts;    // names a call may be sent to; empty: the defaults
    bool web_user_ids = false;             // the status page names the callers on line
    std::string xterm_modules = "/usr/share/nodejs/xterm/lib";  // the terminal, as modules
    std::string xterm_files = "/usr/share/javascript/xterm";    // its style and fit add-on

    bool operator==(const Settings&) const = default;
};

// The file a first start writes: every setting of setting_keys(), commented,
// at its default.
std::string default_file_text();
// Reads DIR/board.toml, writing the default file first when it is missing.
// A bad file fails with "board.toml:LINE: why".
Result<Settings> load(const std::filesystem::path& data_dir);

}  // namespace board::config

// Reloading while serving: SIGHUP and the `reload` command.
#include "control/commands.h"
#include "core/log_line.h"
#include "host/board.h"
#include "server/server.h"
#include "server/setting_changes.h"

#include <cstdio>
#include <utility>

namespace board::server {

namespace {

// The reloadable settings that differ, by board.toml's names.
std::string changed_names(const config::Settings& a, const config::Settings& b) {
    // Settings that wait for a restart are left out here, as until_restart() reports them. A
    // setting missing from both would still take effect, but the answer would not name it.
    const std::pair<const char*, bool> settings[] = {
        {"idle_minutes", a.idle_minutes != b.idle_minutes},
        {"logon_minutes", a.logon_minutes != b.logon_minutes},
        {"cleanup", a.cleanup_hour != b.cleanup_hour || a.cleanup_minute != b.cleanup_minute},
        {"failed_logons", a.failed_logons != b.failed_logons},
        {"logon_lockout_failures", a.logon_lockout_failures != b.logon_lockout_failures},
        {"logon_lockout_seconds", a.logon_lockout_seconds != b.logon_lockout_seconds},
        {"signups_per_hour", a.signups_per_hour != b.signups_per_hour},
        {"taken_user_ids", a.taken_user_ids != b.taken_user_ids},
        {"output_limit", a.output_limit != b.output_limit},
        {"connections_per_address", a.connections_per_address != b.connections_per_address},
        {"silence_seconds", a.silence_seconds != b.silence_seconds},
        {"disk_reserve_mib", a.disk_reserve_mib != b.disk_reserve_mib},
        {"ssh.banner_seconds", a.ssh_banner_seconds != b.ssh_banner_seconds},
        {"ssh.handshake_seconds", a.ssh_handshake_seconds != b.ssh_handshake_seconds},
        {"trusted_proxies", a.trusted_proxies != b.trusted_proxies},
        {"proxy_protocol", a.proxy_protocol != b.proxy_protocol},
        {"new_user.credits", a.new_user_credits != b.new_user_credits},
        {"new_user.days", a.new_user_days != b.new_user_days},
        {"new_user.keys", a.new_user_keys != b.new_user_keys},
        {"backup.folder", a.backup_folder != b.backup_folder},
        {"backup.keep", a.backup_keep != b.backup_keep},
        {"ssh.proxy_protocol", a.ssh_proxy_protocol != b.ssh_proxy_protocol},
        {"web.name", a.web_name != b.web_name},
        {"web.origins", a.web_origins != b.web_origins},
        {"web.user_ids", a.web_user_ids != b.web_user_ids},
    };
    std::string out;
    for (const auto& [name, differs] : settings)
        if (differs) out += std::string(out.empty() ? "" : ", ") + name;
    return out;
}

// A list of board.toml as one text, "a, b".
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

// A setting the running server keeps until it stops, named when this reload
// finds it changed in board.toml (`was`: as last read) and other than serving.
void until_restart(std::string& out, const char* name, const std::string& in_file,
                   const std::string& was, const std::string& serving) {
    // Serving on port 2323, an edit to 2400 is reported by the next reload. A further reload
    // without an edit is silent, as `was` is then 2400 too, and so is an edit back to 2323.
    if (in_file != was && in_file != serving)
        out += std::string(name) + ": " + in_file + " in board.toml, " + serving +
               " while serving: takes effect at the next start\n";
}

}  // namespace

// Everything that can refuse comes first, before the settings are touched. After that come the
// comparisons of old and new, then the switch, then the parts that must be told of it. The answer
// has status 0 with its text in `out`, or 1 with it in `err`.
control::CommandResult Server::reload() {
    auto loaded = config::load(data_dir_);
    const auto refused = [this](const std::string& why) {
        board_.transaction([&] { board_.audit().record_text("Reload refused", why); });
        log_watched("reload refused: %s", why.c_str());
        return control::CommandResult{1, "", why + "; nothing was reloaded\n"};
    };
    if (!loaded) return refused(loaded.error());
    // Ends the commit shared by the earlier calls of this turn before the message files change.
    board_.commit_group();
    // The last step that can refuse: it stands after the load of board.toml, so a bad board.toml
    // leaves the message files as they were.
    if (Status messages = board_.message_files().reload(); !messages)
        return refused(messages.error());
    const config::Settings& fresh = *loaded;
    std::string out = "reloaded the message files and board.toml";
    const std::string changed = changed_names(settings_, fresh);
    out += changed.empty() ? "\n" : ": " + changed + " changed\n";
    // A reference, not a copy: the waits() calls below must come before in_board_toml_ is
    // overwritten, or `was` would equal `fresh` and no waiting setting would be reported.
    const config::Settings& was = in_board_toml_;
    // `text` turns one setting into words and is applied to three sets: the file now, the file as
    // last read, and what is serving.
    const auto waits = [&](const char* name, auto text) {
        until_restart(out, name, text(fresh), text(was), text(settings_));
    };
    // number, flag and text each make such a function from a pointer to a member, so a plain
    // setting needs one line below.
    const auto number = [](int config::Settings::*field) {
        return [field](const config::Settings& s) { return std::to_string(s.*field); };
    };
    const auto flag = [](bool config::Settings::*field) {
        return
            [field](const config::Settings& s) { return std::string(s.*field ? "true" : "false"); };
    };
    const auto text = [](std::string config::Settings::*field) {
        return [field](const config::Settings& s) { return s.*field; };
    };
    // Each setting named from here on must also be carried over into `next` further down;
    // otherwise the answer would say it waits while its new value was already in settings_.
    waits("address", [](const config::Settings& s) { return joined(s.addresses); });
    waits("port", number(&config::Settings::port));
    waits("lines", number(&config::Settings::lines));
    waits("logons_in_progress", number(&config::Settings::logons_in_progress));
    waits("logons_waiting", number(&config::Settings::logons_waiting));
    waits("logon_slots", number(&config::Settings::logon_slots));
    waits("io_threads", [](const config::Settings& s) {
        return s.io_threads == config::IO_THREADS_AUTO ? "auto" : std::to_string(s.io_threads);
    });
    waits("ssh.enabled", flag(&config::Settings::ssh_enabled));
    waits("ssh.port", number(&config::Settings::ssh_port));
    waits("web.enabled", flag(&config::Settings::web_enabled));
    waits("web.port", number(&config::Settings::web_port));
    waits("web.certificate", text(&config::Settings::web_certificate));
    waits("web.key", text(&config::Settings::web_key));
    waits("web.xterm_modules", text(&config::Settings::xterm_modules));
    waits("web.xterm_files", text(&config::Settings::xterm_files));
    in_board_toml_ = fresh;
    // Compared now, because settings_ holds the new time once it is assigned below.
    const bool new_cleanup_time = fresh.cleanup_hour != settings_.cleanup_hour ||
                                  fresh.cleanup_minute != settings_.cleanup_minute;
    // Everything else takes effect now: the lines read these as they go.
    const std::string changes = setting_changes(settings_, fresh);
    // Starts from the new file and puts back what must stay, so a newly added setting takes effect
    // at once unless it is listed here.
    config::Settings next = fresh;
    next.addresses = settings_.addresses;
    next.port = settings_.port;
    next.lines = settings_.lines;
    next.logons_in_progress = settings_.logons_in_progress;
    next.logons_waiting = settings_.logons_waiting;
    next.logon_slots = settings_.logon_slots;
    next.io_threads = settings_.io_threads;
    next.ssh_enabled = settings_.ssh_enabled;
    next.ssh_port = settings_.ssh_port;
    // The web front end is set up once, at the start.
    next.web_enabled = settings_.web_enabled;
    next.web_port = settings_.web_port;
    next.web_certificate = settings_.web_certificate;
    next.web_key = settings_.web_key;
    next.xterm_modules = settings_.xterm_modules;
    next.xterm_files = settings_.xterm_files;
    settings_ = next;
    // This and the next steps read settings_, so they must follow the assignment.
    guards_.set_limits(settings_);
    // MiB to bytes, widened before the shift: 2048 MiB is 2,147,483,648 bytes, too much for a
    // 32-bit int.
    board_.disk_reserve().set_reserve(std::uint64_t(settings_.disk_reserve_mib) << 20);
    for (auto& front_end : front_ends_)
        front_end->settings_changed();
    // Makes the next wake() call daily(), which works out the following look from the new time.
    // Moved at 03:00 from 05:00 to 04:00, the cleanup would otherwise be looked at only at 04:55.
    if (new_cleanup_time) daily_due_ms_ = board_.clock().calendar_ms();  // the next look, afresh
    const std::string what = changes.empty() ? "nothing changed" : changes;
    board_.transaction([&] { board_.audit().record_text("Reload", what); });
    log_watched("reload: %s", what.c_str());
    return {0, out, ""};
}

// One wait answers one signal, so the handler arms the next when it is done.
void Server::await_hangup() {
    hangup_.async_wait([this](boost::system::error_code ec, int) {
        // stop() cancels this wait, which arrives here as an error; stopping_ covers a handler
        // that was already queued by then.
        if (ec || stopping_) return;
        const control::CommandResult r = reload();
        const std::string& text = r.status == 0 ? r.out : r.err;
        std::size_t from = 0;
        // One log line per line of the answer.
        while (from < text.size()) {
            const std::size_t end = text.find('\n', from);
            const std::string line = text.substr(from, end - from);
            log_event("SIGHUP: %s", line.c_str());
            // A last line without a newline ends the loop here; end + 1 would wrap round to 0 and
            // log the text again without end.
            if (end == std::string::npos) break;
            from = end + 1;
        }
        await_hangup();
    });
}

}  // namespace board::server

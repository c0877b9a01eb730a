/*
 * Compares two sets of settings and words the differences as one line of text. Both values of a
 * setting go through the `text` overload for their type, and the resulting strings are compared
 * and printed. The order of the calls in `setting_changes` is the order in the result, and a
 * setting without a call there can change without being named.
 */
#include "server/setting_changes.h"

#include <cstdio>

namespace board::server {

namespace {

std::string text(int n) {
    return std::to_string(n);
}
std::string text(int64_t n) {
    return std::to_string(n);
}
std::string text(std::size_t n) {
    return std::to_string(n);
}
// Without this overload a bool would promote to int and read as 1 or 0.
std::string text(bool b) {
    return b ? "true" : "false";
}
// The quotes keep an empty value visible, as "".
std::string text(const std::string& s) {
    return "\"" + s + "\"";
}
std::string text(const std::vector<std::string>& items) {
    // A size above 1 means an item already follows the bracket: a and b give ["a", "b"], an empty
    // list gives [].
    std::string out = "[";
    for (const std::string& item : items)
        out += (out.size() > 1 ? ", " : "") + text(item);
    return out + "]";
}

std::string clock_time(int hour, int minute) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
    // The std::string is needed: a bare char array would convert to bool and pick that overload,
    // giving "true".
    return text(std::string(buf));
}

}  // namespace

std::string setting_changes(const config::Settings& a, const config::Settings& b) {
    std::string out;
    // Equality is judged on the texts, so values that read alike count as unchanged.
    const auto change = [&out](const char* name, const std::string& old, const std::string& now) {
        if (old != now)
            out += (out.empty() ? "" : ", ") + std::string(name) + " " + old + " -> " + now;
    };
    // A generic lambda, so that each setting's own type picks its `text` overload.
    const auto field = [&change](const char* name, const auto& old, const auto& now) {
        change(name, text(old), text(now));
    };
    field("idle_minutes", a.idle_minutes, b.idle_minutes);
    field("logon_minutes", a.logon_minutes, b.logon_minutes);
    // Hour and minute are one setting here: moving 3:00 to 3:30 gives cleanup "03:00" -> "03:30".
    change("cleanup", clock_time(a.cleanup_hour, a.cleanup_minute),
           clock_time(b.cleanup_hour, b.cleanup_minute));
    field("failed_logons", a.failed_logons, b.failed_logons);
    field("logon_lockout_failures", a.logon_lockout_failures, b.logon_lockout_failures);
    field("logon_lockout_seconds", a.logon_lockout_seconds, b.logon_lockout_seconds);
    field("signups_per_hour", a.signups_per_hour, b.signups_per_hour);
    field("taken_user_ids", a.taken_user_ids, b.taken_user_ids);
    field("output_limit", a.output_limit, b.output_limit);
    field("connections_per_address", a.connections_per_address, b.connections_per_address);
    field("silence_seconds", a.silence_seconds, b.silence_seconds);
    field("disk_reserve_mib", a.disk_reserve_mib, b.disk_reserve_mib);
    field("ssh.banner_seconds", a.ssh_banner_seconds, b.ssh_banner_seconds);
    field("ssh.handshake_seconds", a.ssh_handshake_seconds, b.ssh_handshake_seconds);
    field("trusted_proxies", a.trusted_proxies, b.trusted_proxies);
    field("proxy_protocol", a.proxy_protocol, b.proxy_protocol);
    field("new_user.credits", a.new_user_credits, b.new_user_credits);
    field("new_user.days", a.new_user_days, b.new_user_days);
    field("new_user.keys", a.new_user_keys, b.new_user_keys);
    field("backup.folder", a.backup_folder, b.backup_folder);
    field("backup.keep", a.backup_keep, b.backup_keep);
    field("ssh.proxy_protocol", a.ssh_proxy_protocol, b.ssh_proxy_protocol);
    field("web.name", a.web_name, b.web_name);
    field("web.origins", a.web_origins, b.web_origins);
    field("web.user_ids", a.web_user_ids, b.web_user_ids);
    return out;
}

}  // namespace board::server

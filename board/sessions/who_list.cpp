/*
 * Builds the list as text: who_list() walks the channel table, skips free lines and gives four
 * texts a line to row(), which also lays out the heading, so that the columns match.
 */
#include "sessions/who_list.h"

#include "accounts/account_layout.h"

#include <cstdio>

namespace board::sessions {

namespace {
// Wide enough for the longest user-id; a place is cut to keep a row in 80 columns.
constexpr int ID_WIDTH = 29, WHERE_WIDTH = 24;

std::string logon_time(std::time_t since, std::time_t now) {
    std::tm at{}, today{};
    localtime_r(&since, &at);
    localtime_r(&now, &today);
    // Day numbers repeat each year, so the year is compared too; a logon at 23:50 read at 00:10
    // shows its date.
    const bool same_day = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
    char text[32];
    std::strftime(text, sizeof text, same_day ? "%H:%M" : "%Y-%m-%d %H:%M", &at);
    return text;
}

std::string row(const std::string& line, const std::string& id, const std::string& where,
                const std::string& since) {
    char text[128];
    // The precision cuts where the width only pads: 4 + 29 + 24 columns and three gaps of 2 make
    // 63, and a dated time of 16 ends the row at 79.
    std::snprintf(text, sizeof text, "%4s  %-*.*s  %-*.*s  %s\r\n", line.c_str(), ID_WIDTH,
                  ID_WIDTH, id.c_str(), WHERE_WIDTH, WHERE_WIDTH, where.c_str(), since.c_str());
    return text;
}
}  // namespace

std::string who_list(const channels::ChannelTable& lines, std::time_t now) {
    std::string out = row("Line", "User-ID", "Where", "Since");
    for (int ch = 0; ch < lines.count(); ++ch) {
        if (lines.channel_class(ch) == CLASS_FREE) continue;
        const auto& c = lines.at(ch);
        if (c.logged_on)
            out += row(std::to_string(ch), accounts::user_id(c.account), c.where,
                       logon_time(c.since, now));
        else
            out += row(std::to_string(ch), "-", "logging on", "-");
    }
    return out;
}

}  // namespace board::sessions

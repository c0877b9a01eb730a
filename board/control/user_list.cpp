/*
 * Builds the whole `user list` reply as one text: the arguments become a list of wanted keys, the
 * accounts are read in one transaction, and the matching ones are printed as rows under a heading.
 * The rows use the heading's column widths, so the two formats must change together.
 */
#include "control/user_list.h"

#include "accounts/account_layout.h"
#include "accounts/keys.h"
#include "host/board.h"

#include <cstdio>
#include <ctime>

namespace board::control {

namespace {

std::string when(uint32_t unix_time) {
    // Zero stands for no logon, and would otherwise print as a date around 1970.
    if (unix_time == 0) return "never";
    const std::time_t t = unix_time;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

}  // namespace

CommandResult user_list(Board& board, const std::vector<std::string>& a) {
    std::vector<std::string> wanted;
    if (a.size() == 4 && a[2] == "--keys") {
        wanted = accounts::split_keys(a[3]);
    } else if (a.size() != 2) {
        return {2, "", "usage: user list [--keys K1,K2]\n"};
    }
    std::vector<AccountRecord> all;
    // The transaction covers just the read; filtering and formatting work on `all` after it ends.
    board.transaction([&] { all = board.accounts().all(); });
    CommandResult r;
    char line[256];
    std::snprintf(line, sizeof line, "%-30s %12s %6s  %-30s %s\n", "USER-ID", "CREDITS", "DAYS",
                  "KEYS", "LAST LOGON");
    r.out = line;
    for (const AccountRecord& acc : all) {
        const std::string keys = accounts::keys(acc);
        bool holds = true;
        // An account must hold every wanted key; with none wanted, `holds` stays true and all are
        // listed.
        for (const std::string& k : wanted)
            holds = holds && accounts::holds_key(keys, k.c_str());
        if (!holds) continue;
        std::snprintf(line, sizeof line, "%-30s %12lld %6u  %-30s %s\n",
                      accounts::user_id(acc).c_str(),
                      static_cast<long long>(accounts::credits(acc)), unsigned{acc.days},
                      keys.c_str(), when(accounts::last_logon(acc)).c_str());
        r.out += line;
    }
    return r;
}

}  // namespace board::control

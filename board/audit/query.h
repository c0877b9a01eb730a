// Which entries of the audit trail a sysop asks for: since when, holding
// what text, how many of the newest; and the trail's lines as AUDIT.LOG and
// the `audit` command show them.
#pragma once

#include "audit/audit.h"
#include "core/result.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace board::audit {

struct Query {
    std::optional<std::time_t> since;  // entries at or after this time
    std::string grep;                  // in the summary or detail, any letter case
    std::size_t tail = 0;              // the newest that many of those (all when 0)
    bool follow = false;               // then every new entry as it comes
};

// WHEN as `--since` takes it: a date "YYYY-MM-DD" (its midnight) or a date
// and time "YYYY-MM-DD HH:MM", local time, or an age before `now` such as
// "90m", "2h", "3d", "1w".
Result<std::time_t> parse_when(const std::string& when, std::time_t now);

// The options after `audit`: --since WHEN, --grep TEXT, --tail N, --follow.
Result<Query> parse_query(const std::vector<std::string>& args, std::size_t from, std::time_t now);

// Whether the entry passes the query's --since and --grep (not its tail).
bool matches(const Query& query, const Entry& entry);

// "2026-12-24 09:15:02  Summary  detail", the form of AUDIT.LOG.
std::string format_line(const Entry& entry);
// The entry of such a line; none when the line is not one.
std::optional<Entry> parse_line(const std::string& line);

}  // namespace board::audit

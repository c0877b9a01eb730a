/*
 * Answers the audit command by parsing its arguments into a query, selecting the matching entries
 * and printing one line for each. Status 2 means refused arguments, 1 a failed read.
 */
#include "control/audit_command.h"

#include "audit/query.h"
#include "host/board.h"

#include <limits>

namespace board::control {

CommandResult audit_command(Board& board, const std::vector<std::string>& a) {
    const Result<audit::Query> query = audit::parse_query(a, 1, board.clock().wall_now());
    if (!query) return {2, "", query.error() + "\n"};
    if (query->follow) return {2, "", "--follow is read from AUDIT.LOG by the command line\n"};
    // Without --since the earliest possible time is used, so no entry is too old.
    const auto entries = board.audit().select(
        query->since.value_or(std::numeric_limits<std::time_t>::min()), query->grep, query->tail);
    if (!entries) return {1, "", entries.error() + "\n"};
    CommandResult r;
    for (const auto& e : *entries)
        r.out += audit::format_line(e) + "\n";
    return r;
}

}  // namespace board::control

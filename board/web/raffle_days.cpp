/*
 * Turns the stored raffle rows into a gapless run of days for the charts, in one pass over the
 * days with a cursor that only moves forward through the rows and carries the last jackpot along.
 */
#include "web/raffle_days.h"

#include "core/calendar_day.h"

#include <algorithm>
#include <optional>

namespace board::web {

std::vector<RaffleDay> raffle_days(const std::vector<PublicDay>& rows, const std::string& today,
                                   int count) {
    std::vector<RaffleDay> out;
    const std::optional<int64_t> last = day_number(today);
    if (!last || rows.empty() || count < 1) return out;
    const std::optional<int64_t> first_row = day_number(rows.front().date);
    if (!first_row) return out;
    // Rows of 1 and 4 March, today 5 March and a count of 3 start at 3 March, with the jackpot of
    // 1 March. A first row after today leaves the loop nothing to do.
    const int64_t first = std::max(*first_row, *last - (count - 1));
    std::size_t next = 0;  // the first row not yet taken
    int64_t jackpot = 0;
    for (int64_t day = first; day <= *last; ++day) {
        int64_t bought = 0;
        // The rows up to this day: the last one's jackpot holds from then on.
        while (next < rows.size()) {
            const std::optional<int64_t> at = day_number(rows[next].date);
            if (at && *at > day) break;
            if (at) {
                jackpot = rows[next].jackpot;
                if (*at == day) bought = rows[next].entries_bought;
            }
            ++next;
        }
        out.push_back({date_text(day), jackpot, bought});
    }
    return out;
}

}  // namespace board::web

// The days the raffle's charts draw: every calendar day once, oldest first,
// from the later of the first stored row and `today` minus `count` - 1 days,
// to `today`. A day without a row keeps the jackpot of the day before (nothing
// changed it) and bought no entries.
#pragma once

#include "host/public_raffle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace board::web {

inline constexpr int CHART_DAYS = PublicRaffle::SNAPSHOT_DAYS;

struct RaffleDay {
    std::string date;  // "YYYY-MM-DD", local
    int64_t jackpot = 0;
    int64_t entries_bought = 0;
};

// `rows`: oldest first, as the snapshot holds them; `today`: "YYYY-MM-DD".
// Empty before the first row, and for rows or a today that are no dates.
std::vector<RaffleDay> raffle_days(const std::vector<PublicDay>& rows, const std::string& today,
                                   int count = CHART_DAYS);

}  // namespace board::web

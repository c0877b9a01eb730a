// The raffle's part of the status page, made from what the modules last
// published (host/public_raffle.h): texts in UTF-8, units as words, and the
// winners named only when board.toml's [web] user_ids allows; otherwise each
// is "a caller".
#pragma once

#include "host/public_raffle.h"
#include "web/raffle_days.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace board::web {

inline constexpr const char* ANONYMOUS_WINNER = "a caller";

struct RaffleDraw {
    std::time_t at = 0;
    int64_t entries = 0;
    int64_t jackpot = 0;
    std::string unit;  // "credits" or "days"
    std::string prize;
    std::string winner;
};

struct RaffleFigures {
    bool published = false;  // false: no module publishes a raffle
    int64_t jackpot = 0;
    std::string unit;  // of the jackpot and the price
    std::string prize;
    int64_t entry_price = 0;  // 0: entries are free
    int64_t entries = 0;
    int days_to_draw = 0;
    bool has_winner = false;
    std::string last_winner;
    int64_t amount_won = 0;
    std::string prize_won;
    std::vector<RaffleDraw> draws;  // newest first
    std::vector<RaffleDay> days;    // the charts' days up to `today`, oldest first
};

// `today`: the board's local date ("YYYY-MM-DD") as the page is made, which
// may be days after the snapshot was taken.
RaffleFigures raffle_figures(const RaffleSnapshot& snapshot, bool user_ids,
                             const std::string& today);

// "credits" or "days".
const char* unit_word(uint8_t unit);

}  // namespace board::web
